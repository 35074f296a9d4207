// The quick search for a new keyword against the fake 360 news and Sina blog services.
#include <gtest/gtest.h>

#include "client/app/client_settings.h"
#include "client/quick_search/new_key_pages.h"
#include "client/quick_search/new_key_thread.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "tests/support/fake_server.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Builds one news result in the markup the news parser reads. The link carries the address and
// title, the span's title attribute carries the date, and an em inside it carries the source.
std::string NewsItem(const std::string& url, const std::string& title, const std::string& date) {
  return "<li class=\"res-list\"><h3><a href=\"" + url + "\" target=\"_blank\">" + title + "</a><span title=\"" + date +
         "\" data-pdate=\"1\"><em>新华网</em></span></h3><p>摘要文字</p></li>\n";
}

// Builds one blog result with a highlighted title, a content paragraph, the author inside an
// anchor, and the date in the last grey span.
std::string BlogItem(const std::string& url, const std::string& date) {
  return "<div class=\"box-result clearfix\" data-n=\"1\"><div class=\"r-info r-info2\"><h2><a href=\"" + url +
         "\" target=\"_blank\">国际<span style=\"color:#C03\">油价</span>走势</a> <span class=\"ico\"></span></h2>"
         "<p class=\"content\">博文摘要<!----></p><span class=\"fgray\">作者：<a class=\"fblue\">张三</a>"
         "</span><span class=\"fgray\">" +
         date + "</span></div></div>\n";
}

// Each test gets a temporary program folder, a fake server that every service address points at,
// and a clock fixed at noon. It also gets one enabled keyword whose source text includes "系统内置".
class QuickSearch : public ::testing::Test {
 protected:
  QuickSearch() {
    PointAllServicesAt(server);
    SetFixedNow(DateTime::FromParts(2026, 12, 12, 12, 0, 0));
    db.Execute("delete from keystrings");
    db.Execute("delete from newstab");
    db.Execute("insert into keystrings(keyword,clsid,isvalid,source) values('油价',1,true,'系统内置,默认')"_gbk);
    settings.news = true;
    settings.blog = true;
    // wbuser holds the match-mode text ("模糊匹配" here) and wbpwd holds the match-scope text ("标题匹配"
    // here). NewKeySearchText and the full-text test read the same texts this way.
    settings.wbuser = "模糊匹配"_gbk;
    settings.wbpwd = "标题匹配"_gbk;
    // Items older than three days before the fixed now fall outside the window.
    settings.days = 3;
    settings.simnum = 75;
    settings.filterList = "代开 发票"_gbk;
  }
  ~QuickSearch() override { ClearFixedNow(); }

  void SetUp() override {
    // The check sits in SetUp because GTEST_SKIP must run there; the members have already been
    // built by then.
    if (store.ServerMissing()) GTEST_SKIP() << PgCluster::SkipReason();
  }
  // Counts the newstab rows that match a bare where clause.
  int Stored(const std::string& where) { return db.Open("select * from newstab where " + where).RecordCount(); }

  TempProgramFolder folder;
  FakeServer server;
  FixtureStore store{folder};
  Connection& db = *store;
  ClientSettings settings;
  const std::string blogUrl = "http://blog.sina.com.cn/s/blog_abcdef12345";
};

TEST_F(QuickSearch, NewsPassStoresFreshItemsAndStopsAtTheFirstOldOne) {
  // Article addresses are expected to have this length, and the short address in the blog test is
  // rejected for being shorter.
  ASSERT_EQ(blogUrl.size(), 42u);
  settings.blog = false;
  db.Execute(
      "insert into newstab(keyword,title,url,newstype,dtime) values('油价','完全不同的<em>内容</em>','http://old/1','新闻',#2026-12-12 08:00:00#)"_gbk);
  // Item 1 is the only one kept. Item 2 repeats a stored title, item 3 has no highlight in title
  // mode, and item 4 holds a filter word. Item 5 is eleven days old and ends the pass, so item 6
  // is never looked at.
  std::string page = "<html><ul>" + NewsItem("http://n.com/1", "国际<em>油价</em>大涨", "2026-12-12 10:00:00") +
                     NewsItem("http://n.com/2", "完全不同的<em>内容</em>", "2026-12-12 10:00:00") +
                     NewsItem("http://n.com/3", "没有高亮的标题", "2026-12-12 10:00:00") +
                     NewsItem("http://n.com/4", "代开发票<em>油价</em>", "2026-12-12 10:00:00") +
                     NewsItem("http://n.com/5", "很旧的<em>油价</em>", "2026-12-01 10:00:00") +
                     NewsItem("http://n.com/6", "旧之后<em>油价</em>", "2026-12-12 10:00:00") + "</ul></html>";
  server.Route("/ns", FakeServer::Page(page, "UTF-8"));
  TNewKeyThread::Run(StoreLocationIn(folder.Path()), 1, settings);

  EXPECT_EQ(server.RequestsFor("/ns").size(), 1u);  // page 2 is not asked for after an old item
  // "/" is the blog path, and blog search is off in this test.
  EXPECT_EQ(server.RequestsFor("/").size(), 0u);
  Recordset rs = db.Open("select * from newstab where url='http://n.com/1'");
  ASSERT_FALSE(rs.IsEmpty());
  EXPECT_EQ(rs["newstype"].AsString(), "新闻"_gbk);
  // bt holds the title with its em tags removed.
  EXPECT_EQ(rs["bt"].AsString(), "国际油价大涨"_gbk);
  EXPECT_EQ(rs["source"].AsString(), "新华网"_gbk);
  EXPECT_EQ(rs["keyword"].AsString(), "油价"_gbk);
  EXPECT_EQ(rs["zt"].AsInt(), 0);
  EXPECT_EQ(rs["dtime"].AsString(), "2026-12-12 10:00:00");
  // Same title as a stored item, no highlight, a filter word, older than the window, after the old one.
  EXPECT_EQ(Stored("url like 'http://n.com/%'"), 1);
  // The items written are in the file's full-text index when the search ends, none left pending.
  if (!db.OnServer())
    EXPECT_EQ(db.Scalar("select count(1) from newstab where id>(select id from newstab_fts_upto)").raw(),
              Value(std::int64_t{0}).raw());
}

// Two blog pages are fetched because the first holds nothing old. The shorter address is dropped,
// and the second page's copy of the article is a duplicate.
TEST_F(QuickSearch, BlogPassOnlyWhenNewsIsOffAndOnlyArticleAddresses) {
  settings.news = false;
  std::string page = "<html>" + BlogItem(blogUrl, "2026-12-12 09:30:00") +
                     BlogItem("http://blog.sina.com.cn/s/blog_abc", "2026-12-12 09:30:00") +
                     "<div class=\"filterzz\"></div></html>";
  server.Route("/", FakeServer::Page(Utf8ToGbk(page), "GBK"));
  TNewKeyThread::Run(StoreLocationIn(folder.Path()), 1, settings);

  EXPECT_EQ(server.RequestsFor("/ns").size(), 0u);
  ASSERT_EQ(server.RequestsFor("/").size(), 2u);
  EXPECT_EQ(server.RequestsFor("/")[0].Param("page"), "1");
  // The GBK keyword is sent as UTF-8 in the q parameter, even though the blog page itself is GBK.
  EXPECT_EQ(server.RequestsFor("/")[0].Param("q"), GbkToUtf8("油价"_gbk));
  Recordset rs = db.Open("select * from newstab");
  ASSERT_EQ(rs.RecordCount(), 1);  // the short address never; the second page's copy is a duplicate
  EXPECT_EQ(rs["url"].AsString(), blogUrl);
  EXPECT_EQ(rs["newstype"].AsString(), "博客"_gbk);
  // Unlike bt in the news pass, the stored title keeps the highlight, turned into an em tag.
  EXPECT_EQ(rs["title"].AsString(), "国际<em>油价</em>走势"_gbk);
  // The source joins a fixed prefix with the author, wrapped in a bare anchor.
  EXPECT_EQ(rs["source"].AsString(), "新浪博客 <a>张三</a>"_gbk);
}

TEST_F(QuickSearch, ItemAddressesAreReadAsBrowsersReadThem) {
  settings.news = false;
  // "//blog..." takes the page's scheme and then has the 42 characters of an article address
  const std::string page = "<html>" + BlogItem("//blog.sina.com.cn/s/blog_abcdef12345", "2026-12-12 09:30:00") +
                           BlogItem("//blog.sina.com.cn/s/blog_abc", "2026-12-12 09:30:00") +
                           "<div class=\"filterzz\"></div></html>";
  server.Route("/", FakeServer::Page(Utf8ToGbk(page), "GBK"));
  TNewKeyThread::Run(StoreLocationIn(folder.Path()), 1, settings);
  EXPECT_EQ(Stored("url=" + Q(blogUrl)), 1);

  // ParseNewsPage resolves "//" addresses against the page's scheme and decodes &amp;. It leaves
  // root-relative addresses as they are.
  const std::vector<FoundItem> news = ParseNewsPage(
      "<ul>" + NewsItem("//n.com/1?a=1&amp;b=2", "t", "d") + NewsItem("/ns?q=x&amp;pn=2", "t", "d") + "</ul>",
      "https://search.example/ns?q=x");
  ASSERT_EQ(news.size(), 2u);
  EXPECT_EQ(news[0].url, "https://n.com/1?a=1&b=2");
  EXPECT_EQ(news[1].url, "/ns?q=x&pn=2");  // relative: left for the "http" test to drop
}

// With the full-text scope in loose mode, a title without highlight is still stored.
TEST_F(QuickSearch, FullTextScopeInLooseModeTakesTitlesWithoutHighlight) {
  settings.blog = false;
  settings.wbpwd = "全文匹配"_gbk;
  std::string page = "<ul>" + NewsItem("http://n.com/1", "没有高亮的标题", "2026-12-12 10:00:00") + "</ul>";
  server.Route("/ns", FakeServer::Page(page, "UTF-8"));
  TNewKeyThread::Run(StoreLocationIn(folder.Path()), 1, settings);
  EXPECT_EQ(Stored("url='http://n.com/1'"), 1);
  EXPECT_EQ(server.RequestsFor("/ns").size(), 2u);  // nothing old met: both pages are read
}

// With the source reduced to "默认", which lacks the "系统内置" part the fixture's source has, the
// keyword starts no request at all.
TEST_F(QuickSearch, KeywordWithOnlyGroupSourcesStartsNoSearch) {
  db.Execute("update keystrings set source='默认'"_gbk);
  server.RouteAll(FakeServer::Page("<html></html>"));
  TNewKeyThread::Run(StoreLocationIn(folder.Path()), 1, settings);
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(QuickSearchText, ExactModeQuotesEveryWord) {
  // Exact mode wraps each trimmed word in %22 and joins the words with "+". Loose mode only joins
  // them with "+".
  EXPECT_EQ(NewKeySearchText(" a b ", "精准匹配"_gbk), "%22a%22+%22b%22");
  EXPECT_EQ(NewKeySearchText(" a b ", "模糊匹配"_gbk), "a+b");
}

}  // namespace
