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
#include "bench/support/timing.h"
#include "client/pages/page_state.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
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

std::function<PageResult(Connection&)> PageNamed(Connection& db, const std::string& name, const PageSettings& s) {
  const std::string keyword = Utf8ToGbk(bench::Keyword(3, 4)), category = Utf8ToGbk(bench::Category(3));
  PageSettings mixed = s, forum = s;
  mixed.classByKey = false;
  forum.forumStyle = true;
  if (name == "overview") return [=](Connection& c) { PageState st; return BuildOverviewPage(c, st, s); };
  if (name == "keyword-1") return [=](Connection& c) { PageState st; return BuildKeywordPage(c, st, s, keyword); };
  if (name == "keyword-last") {
    PageState probe;
    BuildKeywordPage(db, probe, s, keyword);
    const int last = probe.pageCount;
    return [=](Connection& c) {
      PageState st;
      st.page = last;
      return BuildKeywordPage(c, st, s, keyword);
    };
  }
  if (name == "category") return [=](Connection& c) { PageState st; return BuildCategoryPage(c, st, mixed, category); };
  if (name == "forum") return [=](Connection& c) { PageState st; return BuildOverviewPage(c, st, forum); };
  if (name == "weibo-overview")
    return [=](Connection& c) { PageState st; st.weibo = true; return BuildWeiboOverviewPage(c, st, s); };
  if (name == "weibo-keyword")
    return [=](Connection& c) { PageState st; st.weibo = true; return BuildWeiboKeywordPage(c, st, s, keyword); };
  return nullptr;
}
}  // namespace

int main(int argc, char** argv) {
  bench::TakeItemsOption(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [--items N] [--days D] <page> [filled news.mdb]\n", argv[0]);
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
