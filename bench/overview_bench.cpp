// The news overview built with the search panel's word filter, statement by statement:
// the page's CPU time and how much of it each kind of statement took (the count line,
// the blocks' reads of the categories' newest items, the rest: planning, the
// categories), in CPU milliseconds of the thread, medians of five builds; and the first
// build alone, which pays for what a page's statements read once and keep while the
// file is unchanged, and the second (the connection keeps a statement's translation
// from its second use on).
//
//   bench_overview_bench [--items N] [--days D] [--show] [--word W] [--pending N [--taken-in]] [--builds N] [--statements FILE] [news.mdb]
// The file is brought to this build's layout first (the schema upgrade), so it is a
// copy of the filled file (by default "<filled>-overview.mdb"), made once where it is
// missing: the shared filled file stays as it is. --show prints, for each search, the
// text of its slowest block read as the store ran it and the rows the page counted.
// --pending N builds the pages while N items just written wait to be taken into the
// full-text index and the kept counts (as with no collector running); they are
// deleted again at the end; with --taken-in they are taken in before the builds (the
// same items, none pending). --builds N builds each page N times, not 5 (1: the first
// build alone, e.g. under callgrind with --toggle-collect='BuildOverviewPage*').
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_database.h"
#include "bench/support/item_inserts.h"
#include "bench/support/timing.h"
#include "client/main_window/search_panel.h"
#include "client/pages/page_state.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/store/fulltext_schema.h"
#include "common/store/upgrade_schema.h"

namespace fs = std::filesystem;

namespace {

// What the statements of one build cost, by kind.
struct Parts {
  double count = 0, blocks = 0, all = 0;
  int statements = 0;
};

// The CPU time of each statement from its first step to its end, added to its kind.
struct Tracer {
  std::map<sqlite3_stmt*, double> started;
  Parts parts;
  double slowestBlock = 0;
  std::map<std::string, std::pair<int, double>> others;  // the rest's statements: how often, CPU ms
  std::string slowestText;
};

int Trace(unsigned type, void* context, void* p, void*) {
  auto* t = static_cast<Tracer*>(context);
  auto* st = static_cast<sqlite3_stmt*>(p);
  if (type == SQLITE_TRACE_STMT) {
    t->started.emplace(st, bench::ThreadCpuMs());
    return 0;
  }
  auto it = t->started.find(st);
  if (it == t->started.end()) return 0;
  const double ms = bench::ThreadCpuMs() - it->second;
  t->started.erase(it);
  const char* sql = sqlite3_sql(st);
  const std::string text = sql ? sql : "";
  ++t->parts.statements;
  if (text.rfind("select (", 0) == 0 || text.find("count(1) as tot") != std::string::npos)
    t->parts.count += ms;
  else if (text.find("clsid=") != std::string::npos && text.find("order by dtime") != std::string::npos)
  {
    t->parts.blocks += ms;
    if (ms > t->slowestBlock) t->slowestBlock = ms, t->slowestText = text;
  } else {
    auto& other = t->others[text.substr(0, 90)];
    ++other.first;
    other.second += ms;
  }
  return 0;
}

double Middle(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// --statements FILE: each line of FILE, an SQLite statement as the store runs it (its
// plan already chosen), run five times on the file's handle: median CPU ms and rows.
// For weighing the plans of one block read against each other.
void RunStatements(sqlite3* db, const std::string& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<double> ms;
    long rows = 0;
    std::string error;
    for (int run = 0; run < 5; ++run) {
      rows = 0;
      const double start = bench::ThreadCpuMs();
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, line.c_str(), -1, &st, nullptr) != SQLITE_OK) error = sqlite3_errmsg(db);
      long sum = 0;
      while (st && sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        sum += sqlite3_column_int64(st, 0);
      }
      if (rows == 1) rows = -sum;  // one row: its first column (a count), negated
      sqlite3_finalize(st);
      ms.push_back(bench::ThreadCpuMs() - start);
    }
    std::printf("%8.2f ms  rows %ld%s  %.150s\n", Middle(ms), rows, error.empty() ? "" : (" ERROR " + error).c_str(),
                line.c_str());
    std::fflush(stdout);
  }
}

// How many times each page is built (--builds N; 5).
int g_builds = 5;

// The overview built with the search panel's filter for each word, g_builds times.
void Build(Connection& db, const std::string& only, bool show);

}  // namespace

int main(int argc, char** argv) {
  bench::TakeItemsOption(argc, argv);
  // The options, in any order, before the file.
  bool show = false;
  std::string only;        // --word W: that word alone
  std::string statements;  // --statements FILE
  int pending = 0;         // --pending N
  bool takenIn = false;    // --taken-in
  while (argc > 1 && std::strncmp(argv[1], "--", 2) == 0) {
    if (std::strcmp(argv[1], "--show") == 0) {
      show = true;
      --argc, ++argv;
    } else if (argc > 2 && std::strcmp(argv[1], "--word") == 0) {
      only = argv[2];
      argc -= 2, argv += 2;
    } else if (argc > 2 && std::strcmp(argv[1], "--pending") == 0) {
      pending = std::atoi(argv[2]);
      argc -= 2, argv += 2;
    } else if (argc > 2 && std::strcmp(argv[1], "--builds") == 0) {
      g_builds = std::max(1, std::atoi(argv[2]));
      argc -= 2, argv += 2;
    } else if (std::strcmp(argv[1], "--taken-in") == 0) {
      takenIn = true;
      --argc, ++argv;
    } else if (argc > 2 && std::strcmp(argv[1], "--statements") == 0) {
      statements = argv[2];
      argc -= 2, argv += 2;
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[1]);
      return 2;
    }
  }
  const std::string filled = bench::FilledDatabase();
  const std::string file = argc > 1 ? argv[1] : filled.substr(0, filled.rfind(".mdb")) + "-overview.mdb";
  if (!fs::exists(file)) {
    bench::EnsureFilled(bench::ShippedDatabase(), filled);
    bench::CopyDatabase(filled, file);
  }
  const std::string home = file.substr(0, file.rfind(".mdb")) + "-home/";
  fs::create_directories(home + "image");
  SetProgramFolder(home);
  SetFixedNow(bench::FillNow());
  Connection db(file);
  {
    const bench::Took took = bench::Time([&] { UpgradeSchema(db, {}, {}); });
    std::printf("schema upgrade: %.1f s (CPU %.1f s)\n", took.wallMs / 1000, took.cpuMs / 1000);
  }
  if (!statements.empty()) {
    RunStatements(db.Handle(), statements);
    return 0;
  }
  if (pending > 0) {
    // The builds run while the inserted items are still there, pending.
    bench::InsertItems(db, pending, [&] {
      if (takenIn) IndexAllPendingItems(db);
      std::printf("%d items inserted, %s\n", pending, takenIn ? "taken in" : "pending");
      Build(db, only, show);
    });
    return 0;
  }
  Build(db, only, show);
  return 0;
}

namespace {

void Build(Connection& db, const std::string& only, bool show) {
  PageSettings settings;
  settings.productName = "Vesko新闻定制"_gbk;
  settings.useProxy = true;
  Tracer tracer;
  sqlite3_trace_v2(db.Handle(), SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, Trace, &tracer);

  std::printf("CPU ms, medians of 5: the page | its count line | its 40 block reads | the rest\n");
  const char* words[] = {"市场", "市", "政策", "台风", "Typhoon"};
  for (const char* word : words)
    for (int days : {0, 3}) {
      if (!only.empty() && only != word) continue;
      SearchPanelInput in;
      in.endDate = bench::FillNow();
      in.startDate = days ? in.endDate.AddDays(-days) : DateTime::FromParts(2000, 1, 1);
      in.titleChoice = "全部"_gbk;
      in.sourceChoice = "全部"_gbk;
      in.titleWords = Utf8ToGbk(word);
      in.kindBox = "所有新闻"_gbk;
      const std::string filter = ComposeSearchFilter(in);
      std::vector<double> page, count, blocks, rest;
      tracer.slowestBlock = 0;
      tracer.others.clear();
      std::string counted;
      std::map<std::string, std::pair<int, double>> firstOthers;  // the rest's statements of the first build
      for (int run = 0; run < g_builds; ++run) {
        tracer.parts = {};
        PageState s;
        s.filter = filter;
        PageResult result;
        const bench::Took took = bench::Time([&] { result = BuildOverviewPage(db, s, settings); });
        counted = std::to_string(result.html.size()) + " bytes, hash " +
                  std::to_string(std::hash<std::string>{}(result.html));
        page.push_back(took.cpuMs);
        count.push_back(tracer.parts.count);
        blocks.push_back(tracer.parts.blocks);
        rest.push_back(took.cpuMs - tracer.parts.count - tracer.parts.blocks);
        if (run == 0) firstOthers = tracer.others;
      }
      std::printf("%-8s %-13s %7.1f | %6.1f | %6.1f | %6.1f   first build %7.1f (rest %6.1f), second %7.1f\n", word,
                  days ? "last 3 days" : "whole archive", Middle(page), Middle(count), Middle(blocks), Middle(rest),
                  page[0], rest[0], page.size() > 1 ? page[1] : 0.0);
      if (show)
        std::printf("  slowest block %.2f ms: %s\n  page html %s\n", tracer.slowestBlock, tracer.slowestText.c_str(),
                    counted.c_str());
      if (show) {
        std::vector<std::pair<double, std::string>> others;
        for (const auto& [text, n] : tracer.others)
          others.push_back({n.second, std::to_string(n.first) + "x " + text});
        std::sort(others.rbegin(), others.rend());
        for (size_t i = 0; i < others.size() && i < 6; ++i)
          std::printf("  other %.2f ms (5 builds): %s\n", others[i].first, others[i].second.c_str());
        others.clear();
        double all = 0;
        for (const auto& [text, n] : firstOthers) {
          others.push_back({n.second, std::to_string(n.first) + "x " + text});
          all += n.second;
        }
        std::sort(others.rbegin(), others.rend());
        std::printf("  the first build's other statements: %.2f ms in all\n", all);
        for (size_t i = 0; i < others.size() && i < 8; ++i)
          std::printf("  first build other %.2f ms: %s\n", others[i].first, others[i].second.c_str());
      }
      std::fflush(stdout);
    }
  sqlite3_trace_v2(db.Handle(), 0, nullptr, nullptr);
}

}  // namespace
