// Building and writing the result pages on the 1,000,000-item database of the store
// benchmark (filled once into /tmp/newsdesk-bench-1m.mdb): the overview of 20
// categories, a keyword page's first and last page, a mixed category page and a
// forum-style overview; the microblog overview and keyword page besides. Every page
// is measured with each state of the planner's statistics (bench/support/bench_database.h).
// Medians of several runs; the first run also marks the drawn items seen, so it is
// reported apart.
//
//   bench_pages_bench [--items N] [filled news.mdb]
// Works on a fresh copy of the filled file in /tmp, so the cache keeps its unread items;
// the copy is upgraded as the client upgrades a file at start (the full-text index
// and the kept counts are built there when the filled file lacks them).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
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
constexpr int kRuns = 9;

void Measure(const char* name, const std::function<PageResult()>& build) {
  std::vector<bench::Took> times;
  PageResult last;
  bench::Took first;
  for (int r = 0, runs = kRuns; r < runs; ++r) {
    const bench::Took t = bench::Time([&] { last = build(); });
    if (r == 0) {
      first = t;
      if (t.wallMs > 1000) runs = 4;  // a slow plan: three more runs tell enough
    } else {
      times.push_back(t);
    }
  }
  const bench::Took m = bench::Median(times);
  std::printf("%-40s median %8.2f ms (cpu %8.2f)   first run %8.2f ms   %s, %zu bytes%s\n", name, m.wallMs, m.cpuMs,
              first.wallMs, last.file.substr(last.file.find_last_of('/') + 1).c_str(), last.html.size(),
              last.written ? "" : "  (NOT WRITTEN)");
}
}  // namespace

int main(int argc, char** argv) {
  bench::TakeItemsOption(argc, argv);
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
  const std::string keyword = Utf8ToGbk(bench::Keyword(3, 4));
  const std::string category = Utf8ToGbk(bench::Category(3));
  const std::string L = "keyword,userdefine,title,bt,id,dtime,nrzy,url,source,nr,zt,clsid,newstype";

  for (bench::Statistics stats : bench::AllStatistics()) {
    bench::SetStatistics(copy, shipped, stats);
    std::printf("-- %s\n", bench::StatisticsName(stats));
    Connection db(copy);
    // Where an overview's time goes: its count line, and the item queries of one category.
    Measure("  overview count line only", [&] {
      db.Open("select count(1) as tot from newstab where newstype<>'微博'"_gbk);
      return PageResult{};
    });
    Measure("  overview items of one category only", [&] {
      db.Open("select top 10 " + L + " from clsnewstab where newstype='新闻' and dtime>now()-15 and clsid=3"_gbk +
              "     order by dtime  desc,id desc");
      db.Open("select top 10 " + L + " from clsnewstab where newstype in (" + EnabledTypes(settings) +
              ") and newstype<>'新闻'  and dtime>now()-15  and clsid=3   order by dtime  desc,id desc"_gbk);
      return PageResult{};
    });
    Measure("overview page (20 categories)", [&] {
      PageState s;
      return BuildOverviewPage(db, s, settings);
    });
    PageState probe;
    BuildKeywordPage(db, probe, settings, keyword);
    const int lastPage = probe.pageCount;
    Measure("keyword page, page 1", [&] {
      PageState s;
      return BuildKeywordPage(db, s, settings, keyword);
    });
    Measure(("keyword page, last page (" + std::to_string(lastPage) + ")").c_str(), [&] {
      PageState s;
      s.page = lastPage;
      return BuildKeywordPage(db, s, settings, keyword);
    });
    PageSettings mixed = settings;
    mixed.classByKey = false;
    Measure("mixed category page, page 1", [&] {
      PageState s;
      return BuildCategoryPage(db, s, mixed, category);
    });
    PageSettings forum = settings;
    forum.forumStyle = true;
    Measure("forum-style overview, page 1", [&] {
      PageState s;
      return BuildOverviewPage(db, s, forum);
    });
    Measure("microblog overview", [&] {
      PageState s;
      s.weibo = true;
      return BuildWeiboOverviewPage(db, s, settings);
    });
    Measure("microblog keyword page, page 1", [&] {
      PageState s;
      s.weibo = true;
      return BuildWeiboKeywordPage(db, s, settings, keyword);
    });
  }
  return 0;
}
