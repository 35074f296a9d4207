// The search source line against the fake service server: the request it makes, a feed
// answer, HTML result pages in GBK and UTF-8, empty and failed answers, a page of
// navigation only, the admission rules, and the window's test that stores nothing.
#include <gtest/gtest.h>

#include "collector/lines/search_line.h"
#include "collector/search/search_preview.h"
#include "collector/search/search_results.h"
#include "tests/collector/line_fixture.h"

namespace {

class SearchSourceLine : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    keyword = AddKeyword("苹果"_gbk);
  }

  // A source row asking the fake server; returns it as the line reads it.
  SearchSource AddSource(const std::string& pathAndQuery, const std::string& code = "UTF-8",
                         const std::string& kind = "博客"_gbk) {
    db->Execute("insert into searchsource(webname,searchurl,kwcode,newstype,isvalid) values(" + Q("测试搜索"_gbk) + "," +
                Q(server.Url(pathAndQuery)) + "," + Q(code) + "," + Q(kind) + ",true)");
    for (const SearchSource& s : EnabledSearchSources(*db))
      if (s.searchurl == server.Url(pathAndQuery)) return s;
    ADD_FAILURE() << "source not read back";
    return {};
  }

  // The result page fixture in the given charset, its meta tag saying so.
  std::string ResultPage(const std::string& charset, const std::string& fixture = "search_results.html") {
    std::string page = Page(fixture);
    for (std::size_t p; (p = page.find("{{CHARSET}}")) != std::string::npos;) page.replace(p, 11, charset);
    return charset == "gbk" ? Utf8ToGbk(page) : page;
  }

  void Run(const SearchSource& source) { line.SearchSourceFor(*db, source, keyword); }

  KeywordRow keyword;
  TSearchThread line;
};

TEST_F(SearchSourceLine, AsksWithTheKeywordInTheSourcesEncodingAndCountsPages) {
  struct Case {
    const char* code;
    const char* matchMode;
    const char* keywordText;
    std::vector<std::string> queries;
  } cases[] = {
      {"UTF-8", "模糊匹配", "苹果", {"q=%e8%8b%b9%e6%9e%9c&p=1", "q=%e8%8b%b9%e6%9e%9c&p=2"}},
      {"GBK", "模糊匹配", "苹果", {"q=%c6%bb%b9%fb&p=1", "q=%c6%bb%b9%fb&p=2"}},
      // exact mode sends each word as a quoted phrase, as the news engines do
      {"GBK", "精准匹配", "苹果 手机", {"q=%22%c6%bb%b9%fb%22+%22%ca%d6%bb%fa%22&p=1", "q=%22%c6%bb%b9%fb%22+%22%ca%d6%bb%fa%22&p=2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code + std::string(" ") + c.matchMode);
    db->Execute("delete from searchsource");
    server.ClearRequests();
    settings.pageCount = 2;
    settings.matchMode = Utf8ToGbk(c.matchMode);
    Apply();
    // Every page answers with a different result, so paging goes on to pageCount.
    server.RouteSequence("/s", {FakeServer::Page(ResultPage("utf-8")),
                                FakeServer::Page("<html><body><a href=\"http://other.example/x.html\">另一条不同的结果标题文字很长的新闻</a></body></html>", "UTF-8")});
    const SearchSource source = AddSource("/s?q={keyword}&p={page}", c.code);
    line.SearchSourceFor(*db, source, {keyword.id, Utf8ToGbk(c.keywordText)});
    EXPECT_EQ(Queries("/s"), c.queries);
  }
}

TEST_F(SearchSourceLine, WithoutPagePlaceholderOneRequestAndTheSameFirstResultEndsPaging) {
  settings.pageCount = 4;
  Apply();
  server.Route("/one", FakeServer::Page(ResultPage("utf-8"), "UTF-8"));
  Run(AddSource("/one?q={keyword}"));
  EXPECT_EQ(server.RequestsFor("/one").size(), 1u);
  // A service that ignores the page number answers page 2 like page 1: no page 3 is asked.
  server.Route("/same", FakeServer::Page(ResultPage("utf-8"), "UTF-8"));
  Run(AddSource("/same?q={keyword}&page={page}"));
  EXPECT_EQ(Queries("/same"), (std::vector<std::string>{"q=%e8%8b%b9%e6%9e%9c&page=1", "q=%e8%8b%b9%e6%9e%9c&page=2"}));
}

TEST_F(SearchSourceLine, HtmlResultPagesInGbkAndUtf8StoreTheResultsWithTheirDates) {
  struct Case {
    const char* charset;
    bool headerCharset;
  } cases[] = {{"gbk", true}, {"gbk", false}, {"utf-8", true}, {"utf-8", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + (c.headerCharset ? " in the header" : " in the page only"));
    db->Execute("delete from newstab");
    db->Execute("delete from searchsource");
    server.Route("/s", FakeServer::Page(ResultPage(c.charset), c.headerCharset ? c.charset : ""));
    Run(AddSource("/s?q={keyword}"));
    // The filtered advertisement (代开 发票) and the result older than `days` are not stored;
    // navigation, related searches, pages and the footer are no results.
    const std::string base = server.BaseUrl();
    EXPECT_EQ(Column("url"), (std::vector<std::string>{"http://r1.example/news/2026/1.html", "http://r2.example/tech/2.shtml",
                                                       base + "/go?id=3.html"}));
    EXPECT_EQ(Column("title"), (std::vector<std::string>{"<em>苹果</em>发布新款手机，销量超出市场预期"_gbk,
                                                         "库克谈<em>苹果</em>在中国市场的长期投入计划"_gbk,
                                                         "关于<em>苹果</em>供应链的一篇深度调查报道"_gbk}));
    // "3小时前" from the fixed now of 12:00; a written date; no date: the time collected.
    EXPECT_EQ(Column("dtime"), (std::vector<std::string>{"2026-12-12 09:00:00", "2026-12-10 08:30:00", "2026-12-12 12:00:00"}));
    EXPECT_EQ(Column("source"), std::vector<std::string>(3, "测试搜索"_gbk));
    EXPECT_EQ(Column("newstype"), std::vector<std::string>(3, "博客"_gbk));
    EXPECT_EQ(Column("keyword"), std::vector<std::string>(3, "苹果"_gbk));
    const std::string summary = Column("nrzy")[0];
    EXPECT_NE(summary.find("苹果公司今天在加州发布了新款手机"_gbk), std::string::npos) << GbkToUtf8(summary);
    EXPECT_EQ(summary.find('<'), std::string::npos) << GbkToUtf8(summary);
  }
}

TEST_F(SearchSourceLine, FeedAnswerIsReadAsAFeed) {
  server.Route("/rss", FakeServer::Page(Page("search_feed.xml"), "UTF-8"));
  Run(AddSource("/rss?q={keyword}", "UTF-8", "新闻"_gbk));
  // The entry without the keyword is not stored; the one without a date has the time collected.
  EXPECT_EQ(Column("url"), (std::vector<std::string>{"http://f1.example/news/1.html", "http://f2.example/news/2.html"}));
  EXPECT_EQ(Column("dtime")[1], "2026-12-12 12:00:00");
  EXPECT_EQ(Column("source"), std::vector<std::string>(2, "测试搜索"_gbk));
  EXPECT_EQ(Column("newstype"), std::vector<std::string>(2, "新闻"_gbk));
  EXPECT_EQ(server.RequestCount(), 1u);  // nothing but the search itself is fetched
}

TEST_F(SearchSourceLine, EmptyFailedAndNavigationOnlyAnswersStoreNothing) {
  server.Route("/empty", FakeServer::Empty());
  server.Route("/error", FakeServer::Status(500, ResultPage("utf-8")));
  server.Route("/missing", FakeServer::Status(404));
  server.Route("/nav", FakeServer::Page(Page("search_navigation.html"), "UTF-8"));
  for (const char* path : {"/empty", "/error", "/missing", "/nav"}) {
    SCOPED_TRACE(path);
    const SearchSource source = AddSource(std::string(path) + "?q={keyword}&p={page}");
    const SearchAnswer answer = FetchSearchAnswer(SearchAddress(source, "苹果"_gbk, 1));
    EXPECT_TRUE(answer.results.empty());
    EXPECT_EQ(answer.answered, std::string(path) == "/empty" || std::string(path) == "/nav");
    Run(source);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(server.RequestsFor(path).size(), 2u);  // the test fetch above, then one page: no paging on nothing
  }
}

TEST_F(SearchSourceLine, ResultsPassEveryAdmissionRule) {
  server.Route("/s", FakeServer::Page(ResultPage("utf-8"), "UTF-8"));
  const SearchSource source = AddSource("/s?q={keyword}");
  // Stored once already, for another keyword: with "只采集一次" not again, with
  // "每关键词各采集一次" once more for this keyword.
  AddItem("别的"_gbk, "旧标题"_gbk, "http://r1.example/news/2026/1.html");
  Run(source);
  EXPECT_EQ(Count("url='http://r1.example/news/2026/1.html'"), 1);
  settings.multiKey = "每关键词各采集一次"_gbk;
  Apply();
  Run(source);
  EXPECT_EQ(Count("url='http://r1.example/news/2026/1.html'"), 2);
  EXPECT_EQ(Count("keyword='"_gbk + "苹果"_gbk + "'"), 3);  // a second run adds no duplicate of its own

  // Title scope: a result whose title lacks the keyword is dropped even if its summary has it.
  db->Execute("delete from newstab");
  settings.matchScope = "标题匹配"_gbk;
  Apply();
  server.Route("/t", FakeServer::Page("<html><body><div><a href=\"http://t1.example/1.html\">一条标题里没有关键词但是很长的新闻</a><p>正文提到苹果。1小时前</p></div>"
                                      "<div><a href=\"http://t2.example/2.html\">标题里有苹果两个字的一条很长的新闻</a><p>2小时前</p></div></body></html>", "UTF-8"));
  Run(AddSource("/t?q={keyword}"));
  EXPECT_EQ(Column("url"), std::vector<std::string>{"http://t2.example/2.html"});

  // Similar titles: simnum 75 drops a title that differs only in punctuation.
  db->Execute("delete from newstab");
  settings.matchScope = "全文匹配"_gbk;
  settings.multiKey = "只采集一次"_gbk;
  Apply();
  AddItem("苹果"_gbk, "<em>苹果</em>发布新款手机,销量超出市场预期!"_gbk, "http://elsewhere.example/x.html");
  Run(source);
  EXPECT_EQ(Count("url='http://r1.example/news/2026/1.html'"), 0);
  EXPECT_EQ(Count("url='http://r2.example/tech/2.shtml'"), 1);
}

TEST_F(SearchSourceLine, TestOfTheWindowShowsWhatWouldBeStoredAndStoresNothing) {
  server.Route("/s", FakeServer::Page(ResultPage("gbk"), "gbk"));
  const SearchSource source = AddSource("/s?q={keyword}&p={page}");
  AddItem("苹果"_gbk, "已有"_gbk, "http://r2.example/tech/2.shtml");
  // The test reads the filter words from the database, as the collector does at start.
  db->Execute("insert into filterstring(filter,isvalid) values('代开 发票',true)"_gbk);
  const int before = Count();
  const SearchPreview preview = PreviewSearchSource(*db, source, "苹果"_gbk);
  EXPECT_EQ(Count(), before);
  EXPECT_EQ(Queries("/s"), std::vector<std::string>{"q=%e8%8b%b9%e6%9e%9c&p=1"});
  ASSERT_EQ(preview.rows.size(), 5u);
  std::vector<bool> stored;
  for (const PreviewRow& r : preview.rows) stored.push_back(r.wouldStore);
  // stored, already there, stored without a date, too old, filtered
  EXPECT_EQ(stored, (std::vector<bool>{true, false, true, false, false}));
  EXPECT_EQ(preview.rows[0].date, "2026-12-12 09:00:00");
  EXPECT_EQ(preview.rows[0].link, "http://r1.example/news/2026/1.html");
  // Each refused result says its own reason.
  EXPECT_EQ(preview.rows[1].verdict, "不保存:重复"_gbk);
  EXPECT_EQ(preview.rows[3].verdict, "不保存:过旧"_gbk);
  EXPECT_EQ(preview.rows[4].verdict, "不保存:含过滤词"_gbk);
  EXPECT_EQ(RefusalText(Refusal::Similar), "相似"_gbk);
  EXPECT_EQ(RefusalText(Refusal::NoKeyword), "不含关键词"_gbk);
  EXPECT_EQ(PreviewSummary(preview), "按网页读取，共5条结果，其中2条将会保存(测试不写入数据库)"_gbk);
  // The connection is usable afterwards and writes stay written.
  AddItem("苹果"_gbk, "之后"_gbk, "http://after.example/");
  EXPECT_EQ(Count(), before + 1);
  // A source that does not answer says so.
  server.Route("/down", FakeServer::Status(503));
  const SearchPreview down = PreviewSearchSource(*db, AddSource("/down?q={keyword}"), "苹果"_gbk);
  EXPECT_TRUE(down.rows.empty());
  EXPECT_EQ(PreviewSummary(down).rfind("搜索源没有正常应答："_gbk, 0), 0u);
}

TEST(SearchResultReading, DatesNextToResults) {
  SetFixedNow(DateTime::FromParts(2026, 12, 12, 12, 0, 0));
  struct Case {
    const char* text;
    const char* date;  // "" for none
  } cases[] = {
      {"新华网 3小时前", "2026-12-12 09:00:00"},
      {"25 分钟前 来源", "2026-12-12 11:35:00"},
      {"2天前", "2026-12-10 12:00:00"},
      {"10秒前", "2026-12-12 12:00:00"},
      {"赞😀5分钟前", "2026-12-12 11:55:00"},  // 😀 ends in the figure 6, which is no part of the age
      {"中国网 2026年12月10日 08:30", "2026-12-10 08:30:00"},
      {"发布于2026/12/09", "2026-12-09 00:00:00"},
      {"天前没有数字 小时前", ""},
      {"3小时前 以及 2026-12-01", "2026-12-12 09:00:00"},  // the age is taken before a written date
      {"2027-06-01 的计划", ""},                             // more than a day ahead
      {"没有日期的摘要", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto d = DateNextToResult(Utf8ToGbk(c.text));
    EXPECT_EQ(d ? FormatDateTimeFull(*d) : std::string(), c.date);
  }
  ClearFixedNow();
}

}  // namespace

namespace {

// A later run of the collector (the client restarts it after every change) asks an
// address whose results it has read conditionally, and reads a 304 as nothing new;
// after a change of what decides admission it asks afresh.
TEST_F(SearchSourceLine, AnUnchangedAnswerIs304AcrossRestartsUntilAdmissionChanges) {
  FakeServer::Reply fresh = FakeServer::Page(Page("search_feed.xml"), "UTF-8");
  fresh.headers.emplace("ETag", "\"r1\"");
  server.RouteSequence("/rss", {fresh, FakeServer::Status(304)});
  const SearchSource source = AddSource("/rss?q={keyword}", "UTF-8", "新闻"_gbk);
  Run(source);
  EXPECT_EQ(Count(), 2);
  db->Execute("delete from newstab");  // a second reading would store them again

  Collector().monitoring = true;
  Collector().feed.Clear();
  TSearchThread restarted;  // what a run after a restart holds: nothing but the store
  restarted.SearchSourceFor(*db, source, keyword);
  Collector().monitoring = false;
  std::vector<FakeServer::Request> seen = server.RequestsFor("/rss");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].headers.count("If-None-Match"), 0u);
  ASSERT_EQ(seen[1].headers.count("If-None-Match"), 1u);
  EXPECT_EQ(seen[1].headers.find("If-None-Match")->second, "\"r1\"");
  EXPECT_EQ(Count(), 0);
  bool said = false;
  for (const std::string& line : Collector().feed.Drain(Pane::Search))
    said = said || line.find("没有更新（HTTP 304），不必读取"_gbk) != std::string::npos;
  EXPECT_TRUE(said);

  // A filter word removed (or any setting that decides what is stored): the answer of
  // last time is read again, so the request goes without validators.
  settings.filterList = BuiltInFilterEntry();
  settings.days = 20;
  Apply();
  server.Route("/rss", fresh);
  TSearchThread afterChange;
  afterChange.SearchSourceFor(*db, source, keyword);
  seen = server.RequestsFor("/rss");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].headers.count("If-None-Match"), 0u);
  EXPECT_EQ(Count(), 2);
}

}  // namespace
