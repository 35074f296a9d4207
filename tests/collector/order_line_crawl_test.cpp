// The subscribed page line against the fixture site: both collection modes, the
// width-7 title rule, stored addresses and titles, frames one level deep, the run.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "collector/app/collector_state.h"
#include "collector/lines/line_thread.h"
#include "collector/lines/order_line.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "tests/collector/crawl_site.h"
#include "tests/support/temp_program_folder.h"

namespace {

class OrderLineCrawl : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFixedNow(DateTime::FromParts(2026, 12, 12, 12, 0, 0));
    db = std::make_unique<Connection>(folder.DbPath());
    db->Execute("delete from blogstab");
    settings.days = 30;
    // already stored: one address, and one title under another address
    Store(site.Url("/news/known.html"), "早已收录的订阅文章标题"_gbk);
    Store("http://elsewhere.example/1.html", "已经收录过的订阅文章标题"_gbk);
  }
  void TearDown() override { ClearFixedNow(); }

  void Store(const std::string& url, const std::string& title) {
    db->Execute("insert into blogstab(keyid,title,url,source,dtime) values(99," + Q(title) + "," + Q(url) +
                ",'old',#2026-12-01 10:00:00#)");
  }
  void Crawl(const std::string& mode) {
    SubscriptionCrawl crawl(*db, settings, nullptr, nullptr);
    crawl.Crawl(SubscribedPage{7, "订阅页"_gbk, site.Url("/sub.html"), mode});
  }
  // The paths (or "other:" + path) stored from page 7.
  std::set<std::string> Stored() {
    return site.StoredPaths<std::set<std::string>>(*db, "select url from blogstab where keyid=7");
  }

  TempProgramFolder folder;
  CrawlSite site;
  std::unique_ptr<Connection> db;
  CollectorSettings settings;
};

TEST_F(OrderLineCrawl, QuickModeStoresDatedArticlesOnly) {
  Crawl("快速采集"_gbk);
  const std::set<std::string> expected = {"/news/a1.html", "/news/s7.html", "other:/x.html", "/news/e1.html"};
  EXPECT_EQ(Stored(), expected);
  EXPECT_EQ(site.Hits("/news/nodate.html"), 1u);  // fetched, undated: not stored
  EXPECT_EQ(site.Hits("/news/dup.html"), 1u);     // fetched, title already stored
  EXPECT_EQ(site.Hits("/news/known.html"), 0u);   // address already stored: not fetched
  EXPECT_EQ(site.Hits("/news/s6.html"), 0u);      // six wide: never
  EXPECT_EQ(site.Hits("/subframe.html"), 1u);
  EXPECT_EQ(site.Hits("/inner.html"), 0u);        // a frame's own frames are not read

  Recordset rs = db->Open("select * from blogstab where url=" + Q(site.Url("/news/a1.html")));
  ASSERT_FALSE(rs.Eof());
  EXPECT_EQ(rs["title"].AsString(), "科技创新大会今日在北京隆重开幕"_gbk);
  EXPECT_EQ(rs["source"].AsString(), "订阅页"_gbk);
  EXPECT_EQ(rs["dtime"].AsString(), "2026-12-10 08:30:00");
  EXPECT_EQ(rs["cjdate"].AsString(), "2026-12-12");
  EXPECT_EQ(rs["zt"].AsInt(), 0);
}

TEST_F(OrderLineCrawl, FastModeStoresEveryNewPageLinkNow) {
  Crawl("极速采集"_gbk);
  const std::set<std::string> expected = {"/news/a1.html", "/news/s7.html", "/news/nodate.html", "other:/x.html",
                                          "/news/e1.html"};
  EXPECT_EQ(Stored(), expected);
  EXPECT_EQ(site.site.RequestCount(), 2u);  // the page and its frame; no article is fetched
  EXPECT_EQ(db->Open("select dtime from blogstab where url=" + Q(site.Url("/news/s7.html")))["dtime"].AsString(),
            "2026-12-12 12:00:00");

  Crawl("极速采集"_gbk);  // nothing is stored twice
  EXPECT_EQ(db->Open("select count(1) as n from blogstab where keyid=7")["n"].AsInt(), 5);
}

TEST_F(OrderLineCrawl, FilteredAndOldItemsAreNotStored) {
  settings.filterList = "filler|"_gbk + "成果展示"_gbk;
  SubscriptionCrawl crawl(*db, settings, nullptr, nullptr);
  crawl.AdmitSubscriptionItem("更多页里的创新成果展示报道文章"_gbk, "http://a.com/1.html", "2026-12-10", 7, "x");
  crawl.AdmitSubscriptionItem("一篇很早以前的订阅文章"_gbk, "http://a.com/2.html", "2026-10-01", 7, "x");
  crawl.AdmitSubscriptionItem("一篇明天才发表的订阅文章"_gbk, "http://a.com/3.html", "2026-12-13 08:00", 7, "x");
  crawl.AdmitSubscriptionItem("没有日期"_gbk, "http://a.com/4.html", "", 7, "x");
  EXPECT_EQ(db->Open("select count(1) as n from blogstab where keyid=7")["n"].AsInt(), 1);
  // a time ahead of now is stored as now
  EXPECT_EQ(db->Open("select dtime from blogstab where keyid=7")["dtime"].AsString(), "2026-12-12 12:00:00");
}

TEST_F(OrderLineCrawl, TheRunReadsEnabledPagesAndStampsThem) {
  site.AddSubscribedPage(*db);
  SetCollectorSettings(settings);
  RegisterLine("orderthread", [] { return std::unique_ptr<LineThread>(); });  // no hand-over in this test
  LineThread::SetPassCount(1);
  TOrderThread line;
  line.Execute();
  LineThread::SetPassCount(500);
  RegisterOrderLine();

  const int id = db->Open("select id from orderpage where webname=" + Q("订阅页"_gbk))["id"].AsInt();
  EXPECT_EQ(db->Open("select count(1) as n from blogstab where keyid=" + std::to_string(id))["n"].AsInt(), 5);
  EXPECT_EQ(db->Open("select cjdt from orderpage where id=" + std::to_string(id))["cjdt"].AsString(),
            "2026-12-12 12:00:00");
}

}  // namespace
