// The news and blog line against fixture result pages of its six engines.
#include <gtest/gtest.h>

#include "collector/lines/news_line.h"
#include "tests/collector/line_fixture.h"

namespace {

// Each test gets a 苹果 keyword row and one TDownLoadThread; LineTest has already routed every
// engine host to the fake server.
class NewsLine : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    keyword = AddKeyword("苹果"_gbk);
  }
  KeywordRow keyword;
  TDownLoadThread line;
};

TEST_F(NewsLine, Engine360StoresFreshItemsAndStopsAtTheFirstOldOne) {
  settings.pageCount = 3;
  // pageCount 3 would allow three 360 pages; the old result on page 1 keeps it to one.
  Apply();
  Serve("/ns", "360_page1.html");
  // This item is stored first, so the page's result with the same address counts as a duplicate,
  // and the column lists it ahead of a.html.
  AddItem("苹果"_gbk, "早已收录"_gbk, "http://n2.example/dup.html");
  line.Engine360(*db, keyword);
  // Runs on the same line object, after the 360 engine.
  line.EngineBaidu(*db, keyword);

  // Fresh() stays false once an old result has been met.
  EXPECT_FALSE(line.Fresh());
  // One page only, and Baidu (same path, other query) never asked: the old result ended both.
  EXPECT_EQ(Queries("/ns"), std::vector<std::string>{"rank=pdate&src=srp&q=%e8%8b%b9%e6%9e%9c&pn=1"});
  // The duplicate address, the filtered title, the near duplicate and the old item are not stored.
  EXPECT_EQ(Column("url", "newstype='"_gbk + "新闻"_gbk + "'"),
            (std::vector<std::string>{"http://n2.example/dup.html", "http://n1.example/a.html"}));
  Recordset rs = db->Open("select * from newstab where url='http://n1.example/a.html'");
  EXPECT_EQ(rs["title"].AsString(), "<em>苹果</em>发布新品手机"_gbk);
  EXPECT_EQ(rs["bt"].AsString(), "苹果发布新品手机"_gbk);
  EXPECT_EQ(rs["source"].AsString(), "新华网"_gbk);
  EXPECT_EQ(rs["dtime"].AsString(), "2026-12-12 09:30:00");
  EXPECT_EQ(rs["nrzy"].AsString(), "苹果公司今天在加州发布"_gbk);
  EXPECT_EQ(rs["keyid"].AsInt(), keyword.id);
  // cjdate is the date part of the fixed now, while dtime is the page's own post time.
  EXPECT_EQ(rs["cjdate"].AsString(), "2026-12-12");
}

TEST_F(NewsLine, ResultAddressesAreReadAsBrowsersReadThem) {
  settings.pageCount = 1;
  Apply();
  // Each item is a 360 result with the same source and post time; only href and title vary.
  const auto item = [](const std::string& href, const std::string& title) {
    return "<li class=\"res-list\"><h3><a href=\"" + href + "\" target=\"_blank\"><em>苹果</em>" + title +
           "</a></h3><p class=\"info\"><span class=\"sitename\">新华网</span> <span class=\"posttime\" "
           "title=\"2026-12-12 09:30:00\" >x</span></p><p class=\"content\">摘要</p></li>\n";
  };
  // Three hrefs: a scheme-relative one with &amp;, one with hex and decimal character references,
  // and one relative to the search service.
  server.Route("/ns", FakeServer::Page("<html><body><ul class=\"result res-list\">\n" +
                                           item("//n1.example/a.html?id=1&amp;p=2", "发布新品手机") +
                                           item("http://n2.example/&#x4E2D;&#25991;.html", "中文地址的报道全文") +
                                           item("/ns?q=related&amp;pn=1", "相关新闻的搜索页面") + "</ul></body></html>",
                                       "UTF-8"));
  // The character references are stored as the characters themselves, in GBK.
  line.Engine360(*db, keyword);
  // the scheme-relative address takes the result page's scheme; the one relative to
  // the search service is no result
  EXPECT_EQ(Column("url", "1=1"), (std::vector<std::string>{"http://n1.example/a.html?id=1&p=2",
                                                            "http://n2.example/中文.html"_gbk}));
}

TEST_F(NewsLine, BaiduReadsAuthorLineAndRelativeTimes) {
  Serve("/ns", "baidu_news.html");
  line.EngineBaidu(*db, keyword);
  // One request with rn=100, so a single page.
  EXPECT_EQ(Queries("/ns"), std::vector<std::string>{"word=%e8%8b%b9%e6%9e%9c&pn=0&cl=2&ct=0&tn=news&rn=100&ie=utf-8&bt=0&et=0&rsv_page=1&clk=sortbytime"});
  EXPECT_EQ(Column("url"), (std::vector<std::string>{"http://b1.example/1.html", "http://b2.example/2.html"}));
  // Both times come from relative texts in the author line, counted back from the fixed now.
  EXPECT_EQ(Column("dtime"), (std::vector<std::string>{"2026-12-12 08:15:00", "2026-12-12 09:00:00"}));
  EXPECT_EQ(Column("source"), (std::vector<std::string>{"财经网"_gbk, "新浪"_gbk}));
  EXPECT_EQ(Column("title")[0], "<em>苹果</em>股价上涨"_gbk);
}

TEST_F(NewsLine, ChinaSoTitlesPicturesFromT1AndAsksWithIntitleForTitleScope) {
  // Title scope puts intitle: before the keyword (the %3A in the query).
  settings.matchScope = "标题匹配"_gbk;
  settings.pageCount = 2;
  Apply();
  Serve("/search", "chinaso_news.html");
  line.EngineChinaSo(*db, keyword);
  // Only page=0 is asked although pageCount is 2, and the line ends not fresh.
  EXPECT_EQ(Queries("/search"),
            std::vector<std::string>{"startTime=&endTime=&order=time&page=0&wd=intitle%3A%e8%8b%b9%e6%9e%9c"});
  // The second title comes from the picture result.
  EXPECT_EQ(Column("title"), (std::vector<std::string>{"<em>苹果</em>中国区销量"_gbk, "<em>苹果</em>图片新闻标题"_gbk}));
  EXPECT_EQ(Column("dtime"), (std::vector<std::string>{"2026-12-11 20:00:00", "2026-12-12 11:00:00"}));
  EXPECT_EQ(Column("source"), (std::vector<std::string>{"中国网"_gbk, "光明网"_gbk}));
  EXPECT_FALSE(line.Fresh());
}

TEST_F(NewsLine, SoubaoAsksForTodayOnlyWithGbkKeyword) {
  Serve("/search/searchList.aspx", "soubao.html");
  line.EngineSoubao(*db, keyword);
  // Both dates are today's date from the fixed clock; as the test name says, the keyword goes out
  // GBK-encoded.
  EXPECT_EQ(Queries("/search/searchList.aspx"),
            std::vector<std::string>{"keyword=%c6%bb%b9%fb&startdate=2026-12-12&enddate=2026-12-12&timesel=nowday"});
  EXPECT_EQ(Column("url"), std::vector<std::string>{"http://s1.example/paper.html"});
  EXPECT_EQ(Column("source"), std::vector<std::string>{"人民日报"_gbk});
  // This engine stores a date without a time.
  EXPECT_EQ(Column("dtime"), std::vector<std::string>{"2026-12-12"});
}

TEST_F(NewsLine, SinaBlogFutureDateBecomesTodayAndOldResultEndsPaging) {
  settings.matchScope = "标题匹配"_gbk;
  Apply();
  Serve("/", "sina_blog.html");
  // Title scope: the title must carry a mark; MarkWords adds it for the keyword.
  line.EngineSinaBlog(*db, keyword);
  // The title-scope search uses by=title and reads one page only.
  EXPECT_EQ(Queries("/"), std::vector<std::string>{"c=blog&col=&range=article&source=&from=&sort=time&by=title&q=%c6%bb%b9%fb&dpc=1&page=1"});
  EXPECT_EQ(Column("title"), std::vector<std::string>{"我看<em>苹果</em>手机"_gbk});
  // The page's future date is stored as today's date.
  EXPECT_EQ(Column("dtime"), std::vector<std::string>{"2026-12-12"});
  // source joins the blog site with the author's name.
  EXPECT_EQ(Column("source"), std::vector<std::string>{"新浪博客:老王"_gbk});
  EXPECT_EQ(Column("newstype"), std::vector<std::string>{"博客"_gbk});
}

TEST_F(NewsLine, SogouKeepsListedBlogSitesAndDatesNeteaseFromTheArticle) {
  Serve("/web", "sogou_blog.html");
  // The NetEase result's date is read from its article page, so the article is routed too.
  Serve("/article/1.html", "netease_article.html");
  line.EngineSogouBlog(*db, keyword);
  ASSERT_EQ(server.RequestsFor("/web").size(), 1u);
  const std::string query = server.RequestsFor("/web")[0].query;
  // Fixed parameters plus SogouInterV(), a 188-character string.
  EXPECT_EQ(query, "interation=196647%2C196669&ie=utf8&sst0=1383064562888&query=%e8%8b%b9%e6%9e%9c&tsn=2&sut=4234&interV=" +
                       SogouInterV() + "&page=1");
  EXPECT_EQ(SogouInterV().size(), 188u);
  // Only results from listed blog sites are stored.
  EXPECT_EQ(Column("source"), (std::vector<std::string>{"网易博客"_gbk, "和讯博客"_gbk}));
  EXPECT_EQ(Column("dtime"), (std::vector<std::string>{"2026-12-10 08:30:00", "2026-12-12 10:00:00"}));
}

// One malformed page: a name for the failure message and the body as served.
struct BadPage {
  const char* name;
  std::string body;
};

TEST_F(NewsLine, BadPagesEndTheEngineQuietly) {
  // 2 MiB of filler after a result marker.
  const std::string big(2 * 1024 * 1024, 'x');
  std::string garbage;
  // 7919 is odd, so each run of 256 values of i gives every byte value once.
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919) & 0xff);
  const BadPage pages[] = {
      {"truncated", Page("360_page1.html").substr(0, 400)},
      {"markers out of order", "</li><li class=\"res-list\"></li>res-list<li "},
      {"two megabytes", "res-list<li " + big},
      {"binary", garbage},
      {"invalid date", "<ul class=\"res-list\"><li class=\"r\"><a href=\"http://x.example/1\" target=\"_blank\">t</a><span class=\"sitename\">s</span><span class=\"posttime\" title=\"2026-13-45 99:00\" >x</span><p class=\"content\">c</p></li></ul>"},
  };
  // Each page replaces the route. Count() is not reset between pages, so a row stored by any page
  // fails that page and every later one.
  for (const BadPage& p : pages) {
    server.Route("/ns", FakeServer::Page(p.body));
    line.Engine360(*db, keyword);
    EXPECT_EQ(Count(), 0) << p.name;
  }
}

TEST_F(NewsLine, NoNetworkGivesNoItems) {
  // With the server stopped every request fails, and collecting the whole keyword stores nothing.
  server.Stop();
  line.CollectKeyword(*db, keyword);
  EXPECT_EQ(Count(), 0);
}

}  // namespace
