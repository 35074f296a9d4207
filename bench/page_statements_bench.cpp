// Where a result page's time goes, statement by statement: one page built several times
// on a copy-free, already upgraded filled file, each statement the store runs with its
// median CPU and wall time and the query planner's plan of it. For finding the
// statement that grows with the archive when a page does.
//
//   bench_page_statements_bench [--items N] [--days D] <page> [filled news.mdb]
// <page>: overview, keyword-1, keyword-last, category, forum, weibo-overview,
// weibo-keyword. The file is filled when missing and upgraded in place as the client
// upgrades a file at start (the full-text index and the kept counts are built there,
// timed, when it lacks them); the pages then mark the items they draw seen. Give it a
// file of its own, not one other programs read at the same time.
//
//   bench_page_statements_bench [--items N] --server=<libpq conninfo> [--word=<word>] <page> [filled news.mdb]
// The page on a server database (filled from the filled file once, as bench_pages_bench
// fills it): its median wall time, the statements (round trips) a build sends, and,
// where the server loads pg_stat_statements (reset before the measured builds), each
// statement's calls per build with the server's own planning and execution ms.
// --word (UTF-8) builds the page with the search panel's filter of that title word over
// the whole archive, as a search from the overview does.
#include <libpq-fe.h>
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_database.h"
#include "bench/support/server_database.h"
#include "bench/support/timing.h"
#include "client/main_window/search_panel.h"
#include "client/pages/page_state.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/store/store_location.h"
#include "common/store/upgrade_schema.h"

namespace {
constexpr int kRuns = 7;

// The times of each statement text, in the order they first ran.
struct Profile {
  std::vector<std::string> order;
  std::map<std::string, std::vector<bench::Took>> runs;
  std::map<sqlite3_stmt*, std::pair<double, std::chrono::steady_clock::time_point>> started;
};

int OnTrace(unsigned type, void* context, void* p, void*) {
  auto* profile = static_cast<Profile*>(context);
  auto* stmt = static_cast<sqlite3_stmt*>(p);
  if (type == SQLITE_TRACE_STMT) {
    profile->started.try_emplace(stmt, bench::ThreadCpuMs(), std::chrono::steady_clock::now());
  } else if (type == SQLITE_TRACE_PROFILE) {
    auto at = profile->started.find(stmt);
    if (at == profile->started.end()) return 0;
    char* expanded = sqlite3_expanded_sql(stmt);
    const std::string sql = expanded ? expanded : sqlite3_sql(stmt);
    sqlite3_free(expanded);
    if (!profile->runs.count(sql)) profile->order.push_back(sql);
    profile->runs[sql].push_back(
        {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - at->second.second).count(),
         bench::ThreadCpuMs() - at->second.first});
    profile->started.erase(at);
  }
  return 0;
}

std::string QueryPlan(sqlite3* db, const std::string& sql) {
  std::string plan;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr) != SQLITE_OK) return "";
  while (sqlite3_step(st) == SQLITE_ROW)
    plan += std::string("      ") + reinterpret_cast<const char*>(sqlite3_column_text(st, 3)) + "\n";
  sqlite3_finalize(st);
  return plan;
}

std::function<PageResult(Connection&)> PageNamed(Connection& db, const std::string& name, const PageSettings& s,
                                                const std::string& filter = "") {
  const std::string keyword = Utf8ToGbk(bench::Keyword(3, 4)), category = Utf8ToGbk(bench::Category(3));
  PageSettings mixed = s, forum = s;
  mixed.classByKey = false;
  forum.forumStyle = true;
  const auto state = [filter](bool weibo = false) {
    PageState st;
    st.filter = filter;
    st.weibo = weibo;
    return st;
  };
  if (name == "overview") return [=](Connection& c) { PageState st = state(); return BuildOverviewPage(c, st, s); };
  if (name == "keyword-1")
    return [=](Connection& c) { PageState st = state(); return BuildKeywordPage(c, st, s, keyword); };
  if (name == "keyword-last") {
    PageState probe = state();
    BuildKeywordPage(db, probe, s, keyword);
    const int last = probe.pageCount;
    return [=](Connection& c) {
      PageState st = state();
      st.page = last;
      return BuildKeywordPage(c, st, s, keyword);
    };
  }
  if (name == "category")
    return [=](Connection& c) { PageState st = state(); return BuildCategoryPage(c, st, mixed, category); };
  if (name == "forum") return [=](Connection& c) { PageState st = state(); return BuildOverviewPage(c, st, forum); };
  if (name == "weibo-overview")
    return [=](Connection& c) { PageState st = state(true); return BuildWeiboOverviewPage(c, st, s); };
  if (name == "weibo-keyword")
    return [=](Connection& c) { PageState st = state(true); return BuildWeiboKeywordPage(c, st, s, keyword); };
  return nullptr;
}

// The search panel's filter of one title word over the whole archive (news pages).
std::string WordFilter(const std::string& wordUtf8) {
  SearchPanelInput in;
  in.endDate = bench::FillNow();
  in.startDate = DateTime::FromParts(2000, 1, 1);
  in.titleChoice = "全部"_gbk;
  in.sourceChoice = "全部"_gbk;
  in.titleWords = Utf8ToGbk(wordUtf8);
  in.kindBox = "所有新闻"_gbk;
  return ComposeSearchFilter(in);
}

// The value of "--word=<word>" among the arguments (removed from them), or "".
std::string WordArgument(int& argc, char** argv) {
  std::string word;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--word=", 7) != 0) continue;
    word = argv[i] + 7;
    for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
    --argc;
    break;
  }
  return word;
}

// One statement of the server's own; its rows, every column as text.
std::vector<std::vector<std::string>> ServerRows(PGconn* pg, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  PGresult* res = PQexec(pg, sql.c_str());
  if (PQresultStatus(res) == PGRES_TUPLES_OK)
    for (int r = 0; r < PQntuples(res); ++r) {
      rows.emplace_back();
      for (int c = 0; c < PQnfields(res); ++c) rows.back().emplace_back(PQgetvalue(res, r, c));
    }
  PQclear(res);
  return rows;
}

// The page on a server: the wall time of a build, its statements, and what the
// server itself spent on each (pg_stat_statements, where the server has it).
int OnServer(const std::string& conninfo, const std::string& filled, const std::string& page,
             const PageSettings& settings, const std::string& filter) {
  bench::EnsureServerFilled(filled, conninfo);
  Connection db(StoreLocation{"", conninfo});
  const auto build = PageNamed(db, page, settings, filter);
  if (!build) {
    std::fprintf(stderr, "no page %s\n", page.c_str());
    return 2;
  }
  build(db);  // the items it draws are seen from now on, as at every later build
  PGconn* pg = PQconnectdb(conninfo.c_str());
  PQsetClientEncoding(pg, "UTF8");
  const bool statistics = !ServerRows(pg, "SELECT pg_stat_statements_reset()").empty();
  size_t statements = 0;
  db.SetStatementObserver([&](std::string_view) { ++statements; });
  std::vector<bench::Took> pages;
  for (int r = 0; r < kRuns; ++r) pages.push_back(bench::Time([&] { build(db); }));
  db.SetStatementObserver(nullptr);
  const bench::Took median = bench::Median(pages);
  std::printf("%s on the server: median %.2f ms wall (cpu %.2f) over %d runs, %zu statements a build\n", page.c_str(),
              median.wallMs, median.cpuMs, kRuns, statements / kRuns);
  if (!statistics) {
    std::printf("(the server does not load pg_stat_statements: no times per statement)\n");
  } else {
    std::printf("server ms per build: plan + execute (calls a build)  statement\n");
    const auto rows = ServerRows(
        pg, "SELECT calls, total_plan_time, total_exec_time, regexp_replace(query, '\\s+', ' ', 'g') FROM "
            "pg_stat_statements WHERE dbid = (SELECT oid FROM pg_database WHERE datname = current_database()) "
            "AND query NOT LIKE '%pg_stat_statements%' ORDER BY total_plan_time + total_exec_time DESC LIMIT 30");
    double plan = 0, exec = 0;
    for (const auto& row : rows) {
      const double p = std::atof(row[1].c_str()) / kRuns, e = std::atof(row[2].c_str()) / kRuns;
      plan += p;
      exec += e;
      std::printf("%8.2f + %8.2f  (%5.1f)  %.300s\n", p, e, std::atof(row[0].c_str()) / kRuns, row[3].c_str());
    }
    std::printf("%8.2f + %8.2f  in all (of the 30 statements shown)\n", plan, exec);
  }
  PQfinish(pg);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  bench::TakeItemsOption(argc, argv);
  const std::string server = bench::ServerArgument(argc, argv);
  const std::string word = WordArgument(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s [--items N] [--days D] [--server=<conninfo> [--word=<word>]] <page> [filled news.mdb]\n",
                 argv[0]);
    return 2;
  }
  const std::string path = argc > 2 ? argv[2] : bench::FilledDatabase();
  const std::string home = "/tmp/newsdesk-page-statements/";
  std::filesystem::create_directories(home + "image");
  SetProgramFolder(home);
  SetFixedNow(bench::FillNow());
  PageSettings settings;
  settings.productName = "Vesko新闻定制"_gbk;
  settings.useProxy = true;
  bench::EnsureFilled(bench::ShippedDatabase(), path);
  if (!server.empty()) return OnServer(server, path, argv[1], settings, word.empty() ? "" : WordFilter(word));
  {
    Connection upgraded(path);
    const bench::Took took = bench::Time([&] { UpgradeSchema(upgraded, {}, {}); });
    if (took.wallMs > 1000)
      std::printf("upgraded %s in place: %.1f s (CPU %.1f s)\n", path.c_str(), took.wallMs / 1000, took.cpuMs / 1000);
  }
  Connection db(path);
  const auto build = PageNamed(db, argv[1], settings);
  if (!build) {
    std::fprintf(stderr, "no page %s\n", argv[1]);
    return 2;
  }
  Profile profile;
  sqlite3_trace_v2(db.Handle(), SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, OnTrace, &profile);
  std::vector<bench::Took> pages;
  for (int r = 0; r < kRuns; ++r) pages.push_back(bench::Time([&] { build(db); }));
  sqlite3_trace_v2(db.Handle(), 0, nullptr, nullptr);
  const bench::Took page = bench::Median(pages);
  std::printf("%s on %s: median %.2f ms (cpu %.2f) over %d runs; statements by median CPU ms:\n", argv[1],
              path.c_str(), page.wallMs, page.cpuMs, kRuns);
  for (const std::string& sql : profile.order) {
    const auto& runs = profile.runs[sql];
    const bench::Took t = bench::Median(runs);
    std::printf("%8.2f cpu %8.2f wall  x%zu  %s\n", t.cpuMs, t.wallMs, runs.size() / kRuns,
                sql.c_str());
    if (t.cpuMs >= 0.5) std::printf("%s", QueryPlan(db.Handle(), sql).c_str());
  }
  return 0;
}
