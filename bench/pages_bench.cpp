// Building and writing the result pages on the 1,000,000-item database of the store
// benchmark (filled once into /tmp/newsdesk-bench-1m.mdb): the overview of 20
// categories, a keyword page's first and last page, a mixed category page and a
// forum-style overview; the microblog overview and keyword page besides. Every page
// is measured with each state of the planner's statistics (bench/support/bench_database.h).
// Medians of several runs; the first run also marks the drawn items seen, so it is
// reported apart.
//
//   bench_pages_bench [--items N] [filled news.mdb] [--server=<libpq conninfo>]
// Works on a fresh copy of the filled file in /tmp, so the cache keeps its unread items;
// the copy is upgraded as the client upgrades a file at start (the full-text index
// and the kept counts are built there when the filled file lacks them). With --server,
// the same items are copied once into that (empty) PostgreSQL database (as
// bench_store_bench does), and every page is measured on the file (shipped statistics)
// and on the server side by side; the items the pages mark seen on the server are
// marked unseen again at the end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/bench_database.h"
#include "bench/support/server_database.h"
#include "bench/support/timing.h"
#include "client/pages/page_state.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/store/store_location.h"
#include "common/store/upgrade_schema.h"

namespace {
constexpr int kRuns = 9;

struct Measured {
  bench::Took median, first;
  PageResult last;
};

Measured Measure(const std::function<PageResult()>& build) {
  std::vector<bench::Took> times;
  Measured m;
  for (int r = 0, runs = kRuns; r < runs; ++r) {
    const bench::Took t = bench::Time([&] { m.last = build(); });
    if (r == 0) {
      m.first = t;
      if (t.wallMs > 1000) runs = 4;  // a slow plan: three more runs tell enough
    } else {
      times.push_back(t);
    }
  }
  m.median = bench::Median(times);
  return m;
}

void Report(const char* name, const Measured& m) {
  const PageResult& last = m.last;
  std::printf("%-40s median %8.2f ms (cpu %8.2f)   first run %8.2f ms   %s, %zu bytes%s\n", name, m.median.wallMs,
              m.median.cpuMs, m.first.wallMs, last.file.substr(last.file.find_last_of('/') + 1).c_str(),
              last.html.size(), last.written ? "" : "  (NOT WRITTEN)");
}

// One measured page: its name and how it is built on a connection.
struct Page {
  std::string name;
  std::function<PageResult(Connection&)> build;
};

std::vector<Page> Pages(Connection& probeDb, const PageSettings& settings) {
  const std::string keyword = Utf8ToGbk(bench::Keyword(3, 4));
  const std::string category = Utf8ToGbk(bench::Category(3));
  const std::string L = "keyword,userdefine,title,bt,id,dtime,nrzy,url,source,nr,zt,clsid,newstype";
  PageState probe;
  BuildKeywordPage(probeDb, probe, settings, keyword);
  const int lastPage = probe.pageCount;
  PageSettings mixed = settings;
  mixed.classByKey = false;
  PageSettings forum = settings;
  forum.forumStyle = true;
  return {
      // Where an overview's time goes: its count line, and the item queries of one category.
      {"  overview count line only",
       [](Connection& db) {
         db.Open("select count(1) as tot from newstab where newstype<>'微博'"_gbk);
         return PageResult{};
       }},
      {"  overview items of one category only",
       [=](Connection& db) {
         db.Open("select top 10 " + L + " from clsnewstab where newstype='新闻' and dtime>now()-15 and clsid=3"_gbk +
                 "     order by dtime  desc,id desc");
         db.Open("select top 10 " + L + " from clsnewstab where newstype in (" + EnabledTypes(settings) +
                 ") and newstype<>'新闻'  and dtime>now()-15  and clsid=3   order by dtime  desc,id desc"_gbk);
         return PageResult{};
       }},
      {"overview page (20 categories)",
       [=](Connection& db) {
         PageState s;
         return BuildOverviewPage(db, s, settings);
       }},
      {"keyword page, page 1",
       [=](Connection& db) {
         PageState s;
         return BuildKeywordPage(db, s, settings, keyword);
       }},
      {"keyword page, last page (" + std::to_string(lastPage) + ")",
       [=](Connection& db) {
         PageState s;
         s.page = lastPage;
         return BuildKeywordPage(db, s, settings, keyword);
       }},
      {"mixed category page, page 1",
       [=](Connection& db) {
         PageState s;
         return BuildCategoryPage(db, s, mixed, category);
       }},
      {"forum-style overview, page 1",
       [=](Connection& db) {
         PageState s;
         return BuildOverviewPage(db, s, forum);
       }},
      {"microblog overview",
       [=](Connection& db) {
         PageState s;
         s.weibo = true;
         return BuildWeiboOverviewPage(db, s, settings);
       }},
      {"microblog keyword page, page 1",
       [=](Connection& db) {
         PageState s;
         s.weibo = true;
         return BuildWeiboKeywordPage(db, s, settings, keyword);
       }},
  };
}

// Every page on the file and on the server, side by side. The server's unseen items
// are kept and made unseen again afterwards, so that later runs find them.
void CompareEngines(Connection& file, Connection& server, const PageSettings& settings) {
  std::vector<std::string> unseen;
  for (const char* table : {"newstab", "blogstab"}) {
    std::string ids;
    Recordset rs = server.Open(std::string("select id from ") + table + " where zt=0");
    for (; !rs.Eof(); rs.Next()) ids += (ids.empty() ? "" : ",") + rs["id"].AsString();
    unseen.push_back(ids);
  }
  std::printf("-- the file (shipped statistics) and the server, side by side (medians; first runs in brackets)\n");
  for (const Page& page : Pages(file, settings)) {
    const Measured a = Measure([&] { return page.build(file); });
    const Measured b = Measure([&] { return page.build(server); });
    std::printf("%-40s SQLite %8.2f ms (%8.2f)   PostgreSQL %8.2f ms (%8.2f)   %.1fx%s\n", page.name.c_str(),
                a.median.wallMs, a.first.wallMs, b.median.wallMs, b.first.wallMs,
                b.median.wallMs / std::max(a.median.wallMs, 0.001),
                a.last.html.size() == b.last.html.size() ? "" : "  (PAGES DIFFER IN SIZE)");
  }
  const char* tables[] = {"newstab", "blogstab"};
  for (size_t t = 0; t < unseen.size(); ++t)
    if (!unseen[t].empty())
      server.Execute(std::string("update ") + tables[t] + " set zt=0 where id in (" + unseen[t] + ")");
}
}  // namespace

int main(int argc, char** argv) {
  bench::TakeItemsOption(argc, argv);
  const std::string server = bench::ServerArgument(argc, argv);
  const std::string shipped = bench::ShippedDatabase();
  const std::string filled = argc > 1 ? argv[1] : bench::FilledDatabase();
  const std::string copy = filled.substr(0, filled.rfind(".mdb")) + "-pages.mdb";
  bench::EnsureFilled(shipped, filled);
  bench::CopyDatabase(filled, copy);
  const std::string home = "/tmp/newsdesk-pages-bench/";
  std::filesystem::create_directories(home + "image");
  SetProgramFolder(home);
  SetFixedNow(bench::FillNow());
  {
    Connection db(copy);
    if (!UpgradeSchema(db, [](const std::string& m) { std::fprintf(stderr, "%s\n", GbkToUtf8(m).c_str()); }))
      return 1;
  }

  PageSettings settings;
  settings.productName = "Vesko新闻定制"_gbk;
  settings.useProxy = true;

  if (!server.empty()) {
    bench::EnsureServerFilled(filled, server);
    bench::SetStatistics(copy, shipped, bench::Statistics::Shipped);
    Connection file(copy), onServer(StoreLocation{"", server});
    CompareEngines(file, onServer, settings);
    return 0;
  }
  for (bench::Statistics stats : bench::AllStatistics()) {
    bench::SetStatistics(copy, shipped, stats);
    std::printf("-- %s\n", bench::StatisticsName(stats));
    Connection db(copy);
    for (const Page& page : Pages(db, settings)) Report(page.name.c_str(), Measure([&] { return page.build(db); }));
  }
  return 0;
}
