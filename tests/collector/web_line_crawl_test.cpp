// The user-defined source line against the fixture site: what each depth requests
// and stores, the keyword's group, duplicates, the request bound, the run itself.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "collector/app/collector_state.h"
#include "collector/lines/line_thread.h"
#include "collector/lines/web_line.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "tests/collector/crawl_site.h"
#include "tests/collector/web_line_pass.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Each test starts from a fixed clock of 2026-12-12 12:00:00 and empty item, keyword, source and
// filter tables. One keyword, 创新, is listed for the groups "系统内置,默认". The settings keep 30 days,
// similarity 75, one storing per keyword, and fuzzy full-text matching.
class WebLineCrawl : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFixedNow(DateTime::FromParts(2026, 12, 12, 12, 0, 0));
    db = std::make_unique<Connection>(folder.DbPath());
    db->Execute("delete from newstab");
    db->Execute("delete from keystrings");
    db->Execute("delete from websource");
    db->Execute("delete from filterstring");
    AddKeyword("创新"_gbk, "系统内置,默认"_gbk);
    settings.days = 30;
    settings.simnum = 75;
    settings.multiKey = "每关键词各采集一次"_gbk;
    settings.matchMode = "模糊匹配"_gbk;
    settings.matchScope = "全文匹配"_gbk;
  }
  void TearDown() override { ClearFixedNow(); }

  void AddKeyword(const std::string& keyword, const std::string& sources) {
    db->Execute("insert into keystrings(keyword,clsid,isvalid,source) values(" + Q(keyword) + ",1,true," + Q(sources) +
                ")");
  }
  // Only the depth varies; every source built here has id 1, starts at /index.html and belongs to
  // the group 默认.
  WebSource Source(int depth) const {
    WebSource s;
    s.id = 1;
    s.webname = "示例新闻网"_gbk;
    s.website = site.Url("/index.html");
    s.newstype = "新闻"_gbk;
    s.idepth = depth;
    s.groupname = "默认"_gbk;
    return s;
  }
  void Crawl(int depth) {
    // No feed and no monitor are passed; PageCounter is saved after the crawl for the checks.
    SourceCrawl crawl(*db, settings, nullptr, nullptr);
    crawl.Crawl(Source(depth));
    pageCounter = crawl.PageCounter();
  }
  // The stored addresses (paths of the site, or "other:" + path) of a keyword.
  std::multiset<std::string> Stored(const std::string& keyword) {
    return site.StoredPaths(*db, "select url from newstab where keyword=" + Q(keyword));
  }

  TempProgramFolder folder;
  CrawlSite site;
  std::unique_ptr<Connection> db;
  CollectorSettings settings;
  int pageCounter = 0;
};

// At depth 0 the links of the start page and its frame are stored without being fetched. That is
// why there are only two requests, none to the other host, and why the pdf and old.html appear.
TEST_F(WebLineCrawl, DepthZeroOffersTheLinksOfTheStartPageAndItsFrames) {
  Crawl(0);
  const std::multiset<std::string> expected = {"/news/a1.html", "/news/a2.html", "other:/x.html",
                                               "/files/report.pdf", "/news/old.html", "/news/c1.html"};
  EXPECT_EQ(Stored("创新"_gbk), expected);
  EXPECT_EQ(site.Hits("/index.html"), 1u);
  EXPECT_EQ(site.Hits("/side.html"), 1u);
  EXPECT_EQ(site.site.RequestCount(), 2u);
  EXPECT_EQ(site.other.RequestCount(), 0u);

  Recordset rs = db->Open("select * from newstab where url=" + Q(site.Url("/news/a1.html")));
  ASSERT_FALSE(rs.Eof());
  // title keeps the <em> markup of the link while bt holds the plain text; dtime is only today's
  // date, since no article was read.
  EXPECT_EQ(rs["title"].AsString(), "科技<em>创新</em>大会今日在北京隆重开幕"_gbk);
  EXPECT_EQ(rs["bt"].AsString(), "科技创新大会今日在北京隆重开幕"_gbk);
  EXPECT_EQ(rs["keyword"].AsString(), "创新"_gbk);
  EXPECT_EQ(rs["newstype"].AsString(), "新闻"_gbk);
  EXPECT_EQ(rs["source"].AsString(), "示例新闻网"_gbk);
  EXPECT_TRUE(rs["userdefine"].AsBool());
  EXPECT_EQ(rs["zt"].AsInt(), 0);
  EXPECT_EQ(rs["dtime"].AsString(), "2026-12-12");
  EXPECT_EQ(rs["cjdate"].AsString(), "2026-12-12");
  EXPECT_EQ(rs["keyid"].AsInt(),
            db->Open("select id from keystrings where keyword=" + Q("创新"_gbk))["id"].AsInt());
}

TEST_F(WebLineCrawl, DepthZeroOffersTitlesOfFourBytesOrMore) {
  // The title length is counted in bytes. "pqr" is 3 bytes and is not offered; "pq" plus a
  // two-byte character makes 4 and is.
  AddKeyword("首页"_gbk, "默认"_gbk);  // the start page's own navigation link, a 4-byte title
  AddKeyword("p"_gbk, "默认"_gbk);
  site.site.Route("/short.html", FakeServer::Page("<body><a href=\"/x/p.html\">pqr</a><a href=\"/x/q.html\">pq\xca\xd7</a>" +
                                                  std::string(600, ' ') + "</body>"));
  Crawl(0);
  EXPECT_EQ(Stored("首页"_gbk), std::multiset<std::string>{"/index.html"});
  WebSource s = Source(0);
  s.website = site.Url("/short.html");
  SourceCrawl crawl(*db, settings, nullptr, nullptr);
  crawl.Crawl(s);
  // "pqr" (3 bytes) is not offered; "pq" and one Chinese character (4 bytes) is
  EXPECT_EQ(Stored("p"), std::multiset<std::string>{"/x/q.html"});
}

TEST_F(WebLineCrawl, DepthOneFetchesPageLinksAndStoresDatedArticles) {
  // At depth 1 the offered links are fetched and only dated articles pass. The pdf is never
  // requested, while b.html and old.html are fetched but not stored. pageCounter counts only the
  // pages read for links, which gives 2.
  Crawl(1);
  const std::multiset<std::string> expected = {"/news/c1.html", "/news/a1.html", "/news/a2.html", "other:/x.html"};
  EXPECT_EQ(Stored("创新"_gbk), expected);
  for (const char* path : {"/index.html", "/side.html", "/news/a1.html", "/news/a2.html", "/news/b.html",
                           "/news/old.html", "/news/c1.html"})
    EXPECT_EQ(site.Hits(path), 1u) << path;
  for (const char* path : {"/list/more.html", "/files/report.pdf", "/news/d1.html"}) EXPECT_EQ(site.Hits(path), 0u) << path;
  EXPECT_EQ(site.OtherHits("/x.html"), 1u);
  EXPECT_EQ(pageCounter, 2);  // the start page and its frame

  // each article keeps its own date: GBK with figures, UTF-8 with 年月日 and 时分
  Recordset a1 = db->Open("select dtime,nrzy,nr from newstab where url=" + Q(site.Url("/news/a1.html")));
  EXPECT_EQ(a1["dtime"].AsString(), "2026-12-10 08:30:00");
  // nr stays null, so the article body is not stored.
  EXPECT_TRUE(a1["nr"].IsNull());
  Recordset a2 = db->Open("select dtime from newstab where url=" + Q(site.Url("/news/a2.html")));
  EXPECT_EQ(a2["dtime"].AsString(), "2026-12-11 09:15:00");
}

TEST_F(WebLineCrawl, DepthTwoReadsTheNonArticlePagesOfTheDomainAsListPages) {
  // At depth 2 the pages read as lists rise to 4. b.html is fetched twice: once as an article and
  // once as a list page. Links found two levels down are examined but not followed.
  Crawl(2);
  const std::multiset<std::string> expected = {"/news/c1.html", "/news/a1.html", "/news/a2.html", "other:/x.html",
                                               "/news/e1.html", "/news/d1.html"};
  EXPECT_EQ(Stored("创新"_gbk), expected);
  EXPECT_EQ(site.Hits("/list/more.html"), 1u);  // a narrow link: read as a list page only
  EXPECT_EQ(site.Hits("/news/b.html"), 2u);     // examined as an article, then read as a list page
  EXPECT_EQ(site.Hits("/news/list2.html"), 1u); // examined on a second-level page, not followed
  EXPECT_EQ(site.Hits("/news/f1.html"), 0u);
  EXPECT_EQ(site.Hits("/news/deeper.html"), 0u);
  EXPECT_EQ(pageCounter, 4);
}

TEST_F(WebLineCrawl, KeywordsTakePartOnlyForTheirGroups) {
  // Groups match by containment. "默认组二" contains the source group "默认" and so takes part. "系统内置"
  // alone and "其他组" do not.
  AddKeyword("开幕"_gbk, "系统内置"_gbk);      // no group: takes no part
  AddKeyword("北京"_gbk, "默认组二"_gbk);      // a group name containing the source's group
  AddKeyword("政策"_gbk, "其他组"_gbk);
  Crawl(1);
  EXPECT_TRUE(Stored("开幕"_gbk).empty());
  EXPECT_TRUE(Stored("政策"_gbk).empty());
  EXPECT_EQ(Stored("北京"_gbk), std::multiset<std::string>{"/news/a1.html"});
  EXPECT_EQ(Stored("创新"_gbk).count("/news/a1.html"), 1u);
}

TEST_F(WebLineCrawl, StoresOncePerKeywordOrOnceInAll) {
  AddKeyword("北京"_gbk, "默认"_gbk);
  Crawl(0);
  EXPECT_EQ(Stored("北京"_gbk).size(), 1u);
  // With one storing per keyword, a second crawl finds every address already stored. In
  // once-in-all mode the newest keyword goes first: 北京 takes a1 and 创新 gets the other five of the
  // six.
  Crawl(0);  // a second crawl stores nothing again
  EXPECT_EQ(Stored("创新"_gbk).size(), 6u);
  EXPECT_EQ(Stored("北京"_gbk).size(), 1u);

  db->Execute("delete from newstab");
  settings.multiKey = "只采集一次"_gbk;
  Crawl(0);
  // keywords are taken newest first: 北京 takes a1, 创新 gets the rest
  EXPECT_EQ(Stored("北京"_gbk).size(), 1u);
  EXPECT_EQ(Stored("创新"_gbk).size(), 5u);
}

TEST_F(WebLineCrawl, ExactModeNeedsEveryWord) {
  db->Execute("delete from keystrings");
  AddKeyword("创新 北京"_gbk, "默认"_gbk);
  // In exact mode a keyword with a space needs both words; only the a1 title contains both 创新 and
  // 北京.
  settings.matchMode = "精准匹配"_gbk;
  Crawl(0);
  EXPECT_EQ(Stored("创新 北京"_gbk), std::multiset<std::string>{"/news/a1.html"});
}

TEST_F(WebLineCrawl, SimilarTitlesAreDroppedUnlessTheTestIsOff) {
  // a stored title one character away from the start page's a1 title
  db->Execute("insert into newstab(keyword,title,url,newstype,dtime) values(" + Q("创新"_gbk) + "," +
              Q("科技<em>创新</em>大会今日在北京隆重开幕了"_gbk) + ",'http://elsewhere/1'," + Q("新闻"_gbk) +
              ",#2026-12-01 10:00:00#)");
  // At similarity 75 the new a1 title is dropped as too close to the stored one. At 98 the
  // one-character difference is enough to store it.
  Crawl(0);
  EXPECT_EQ(Stored("创新"_gbk).count("/news/a1.html"), 0u);
  db->Execute("delete from newstab where url<>'http://elsewhere/1'");
  settings.simnum = 98;
  Crawl(0);
  EXPECT_EQ(Stored("创新"_gbk).count("/news/a1.html"), 1u);
}

TEST_F(WebLineCrawl, AtMostTwelveHundredAndOneListPagesPerSource) {
  std::string links;
  // 1300 links on one page: the requests stop at 1201, the start page included, and PageCounter
  // agrees.
  for (int i = 0; i < 1300; ++i) links += "<a href=\"/l/" + std::to_string(i) + ".html\">p" + std::to_string(i) + "</a>\n";
  const std::string filler(600, ' ');
  site.site.Route("/big.html", FakeServer::Page("<html><body>" + links + filler + "</body></html>"));
  site.site.RouteAll(FakeServer::Page("<html><body>" + filler + "x</body></html>"));
  WebSource s = Source(2);
  s.website = site.Url("/big.html");
  SourceCrawl crawl(*db, settings, nullptr, nullptr);
  crawl.Crawl(s);
  EXPECT_EQ(crawl.PageCounter(), 1201);
  EXPECT_EQ(site.site.RequestCount(), 1201u);
}

TEST_F(WebLineCrawl, TheRunCrawlsEnabledSourcesAndStampsThem) {
  db->Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid) values(" + Q("示例新闻网"_gbk) +
              "," + Q(site.Url("/index.html")) + "," + Q("新闻"_gbk) + ",1," + Q("默认"_gbk) + ",true)");
  db->Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid) values('off'," +
              Q(site.Url("/go.html")) + "," + Q("新闻"_gbk) + ",1," + Q("默认"_gbk) + ",false)");
  SetCollectorSettings(settings);
  // The enabled depth-1 source yields the same four items as the depth-one test. The disabled
  // source is never requested, and the crawled source gets today's cjdt. The feed opens with the
  // source's line and closes with a rule of 55 dashes.
  const std::vector<std::string> lines = RunWebLinePass();

  EXPECT_EQ(Stored("创新"_gbk).size(), 4u);
  EXPECT_EQ(site.Hits("/go.html"), 0u);
  EXPECT_EQ(db->Open("select cjdt from websource where webname=" + Q("示例新闻网"_gbk))["cjdt"].AsString(),
            "2026-12-12 12:00:00");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "开始采集 示例新闻网(快速采集):"_gbk + "127.0.0.1:" + std::to_string(site.site.Port()) +
                               "  12:00:00");
  EXPECT_EQ(lines.back(), std::string(55, '-'));
}

TEST_F(WebLineCrawl, WithoutKeywordsTheRunOnlyReports) {
  db->Execute("delete from keystrings");
  db->Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid) values('s'," +
              Q(site.Url("/index.html")) + "," + Q("新闻"_gbk) + ",0," + Q("默认"_gbk) + ",true)");
  SetCollectorSettings(settings);
  // A null webthread factory makes the end-of-run hand-over start nothing; RegisterWebLine
  // afterwards restores the real one.
  RegisterLine("webthread", [] { return std::unique_ptr<LineThread>(); });
  Collector().monitoring = true;
  Collector().feed.Clear();
  TWebThread line;
  line.Execute();
  Collector().monitoring = false;
  RegisterWebLine();
  const std::vector<std::string> lines = Collector().feed.Drain(Pane::Web);
  ASSERT_FALSE(lines.empty());
  // Without keywords the run only reports the fact and requests no page.
  EXPECT_EQ(lines.front(), "没有可用的关键词  12:00:00"_gbk);
  EXPECT_EQ(site.site.RequestCount(), 0u);
}

TEST_F(WebLineCrawl, APausedRunCrawlsNothing) {
  db->Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid) values('s'," +
              Q(site.Url("/index.html")) + "," + Q("新闻"_gbk) + ",0," + Q("默认"_gbk) + ",true)");
  SetCollectorSettings(settings);
  LineThread::SetPassCount(2);
  // A paused run requests nothing and hands over to no new instance.
  Collector().paused = true;
  TWebThread line;
  line.Execute();
  Collector().paused = false;
  LineThread::SetPassCount(500);
  EXPECT_EQ(site.site.RequestCount(), 0u);
  EXPECT_FALSE(LineRunning("webthread"));  // no hand-over while paused
}

}  // namespace
