// Result pages the engines' own markers cannot cut (the services' pages of today): the
// generic result-list reading stores their results through the engine's admission, the
// engine's state is kept in collectstate and its change written once into the pane.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "collector/lines/engine_page.h"
#include "collector/lines/engine_state.h"
#include "collector/lines/forum_line.h"
#include "collector/lines/news_line.h"
#include "collector/lines/page_walk.h"
#include "collector/lines/weibo_line.h"
#include "collector/search/age_text.h"
#include "collector/search/search_results.h"
#include "common/text/markup.h"
#include "common/util/collect_state.h"
#include "tests/collector/line_fixture.h"
#include "tests/support/real_fixtures.h"

namespace {

// Each test starts with no remembered engine state, with monitoring on, and with every pane
// emptied. The emptying means PaneLines later sees only lines written by the test itself. TearDown
// forgets the states again so none leak into the next test.
class EngineFallback : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    ForgetEngineStates();
    keyword = AddKeyword("苹果"_gbk);
    Collector().monitoring = true;
    // Draining every pane in turn relies on Pane values running from 0 to kPaneCount - 1.
    for (int p = 0; p < kPaneCount; ++p) Collector().feed.Drain(static_cast<Pane>(p));
  }
  void TearDown() override {
    ForgetEngineStates();
    LineTest::TearDown();
  }
  // The pane's lines that hold the text.
  std::vector<std::string> PaneLines(Pane pane, const std::string& text) {
    // Drain takes the lines out of the pane. A second call therefore returns only lines written
    // since the first, which lets one test check the line after each phase separately.
    std::vector<std::string> out;
    for (const std::string& line : Collector().feed.Drain(pane))
      if (line.find(text) != std::string::npos) out.push_back(line);
    return out;
  }
  CollectState State(const std::string& tag) {
    CollectState s;
    // The state is read from collectstate under the "engine" kind and the engine's tag. A missing
    // row fails the expectation and returns a default CollectState.
    EXPECT_TRUE(ReadCollectState(*db, "engine", tag, s)) << tag;
    return s;
  }

  KeywordRow keyword;
  // One thread object per line is shared by every case and phase of a test, so any state these
  // objects keep between runs carries over.
  TDownLoadThread news;
  TBBSThread forum;
  TWeiboThread weibo;
};

struct EngineCase {
  const char* tag;
  const char* path;
  Pane pane;
  // It is written in UTF-8 and converted to GBK before querying newstab, since stored values are
  // GBK.
  const char* newstype;   // UTF-8
  std::function<void()> run;
};

// Every engine is served the same result_cards.html as UTF-8 at its own request path. Each must
// store exactly the page's two results with the engine's newstype, write one "format changed" line
// to its own pane, and record the "fallback" state under its tag.
TEST_F(EngineFallback, EveryEngineReadsAPageItsMarkersCannotCut) {
  const KeywordRow& k = keyword;
  const std::vector<EngineCase> cases = {
      {"36NS", "/ns", Pane::News, "新闻", [&] { news.Engine360(*db, k); }},
      {"BDNS", "/ns", Pane::News, "新闻", [&] { news.EngineBaidu(*db, k); }},
      {"PGNS", "/search", Pane::News, "新闻", [&] { news.EngineChinaSo(*db, k); }},
      {"SOBA", "/search/searchList.aspx", Pane::News, "新闻", [&] { news.EngineSoubao(*db, k); }},
      {"SINABLOG", "/", Pane::News, "博客", [&] { news.EngineSinaBlog(*db, k); }},
      {"TYBBS", "/bbs", Pane::Forum, "论坛", [&] { forum.EngineTianya(*db, k, true); }},
      {"BDTB", "/f/search/res", Pane::Forum, "贴吧", [&] { forum.EngineTieba(*db, k); }},
      {"ZOSO", "/b", Pane::Forum, "论坛", [&] { forum.EngineZhongsou(*db, k); }},
      {"BINNS", "/news/search", Pane::Forum, "新闻", [&] { forum.EngineBing(*db, k); }},
      {"BDWB", "/s", Pane::Weibo, "微博",
       [&] { weibo.RunEngine(*db, TWeiboThread::Baidu(), k); }},
      {"PGWB", "/weibo/search", Pane::Weibo, "微博",
       [&] { weibo.RunEngine(*db, TWeiboThread::ChinaSo(), k); }},
      {"ZOSOWB", "/wb", Pane::Weibo, "微博",
       [&] { weibo.RunEngine(*db, TWeiboThread::Zhongsou(), k); }},
  };
  for (const EngineCase& c : cases) {
    SCOPED_TRACE(c.tag);
    // newstab is emptied per case, so Column sees only the rows of the engine under test.
    db->Execute("delete from newstab");
    server.Route(c.path, FakeServer::Page(Page("result_cards.html"), "UTF-8"));
    c.run();
    // The second run must add no duplicate rows and no second pane line. The expected columns
    // still hold two entries and PaneLines returns one line, though the fallback is taken again.
    c.run();   // the same page again: the state stays, no second line
    const std::string kind = "newstype=" + Q(Utf8ToGbk(c.newstype));
    EXPECT_EQ(Column("url", kind), (std::vector<std::string>{"https://today-a.example/1.html", "https://today-b.example/2.html"}));
    EXPECT_EQ(Column("bt", kind), (std::vector<std::string>{"苹果发布新一代折叠屏手机"_gbk, "苹果供应链最新动向汇总"_gbk}));
    EXPECT_EQ(Column("dtime", kind), (std::vector<std::string>{"2026-12-12 10:00:00", "2026-12-11 08:30:00"}));
    // The pane line is the tag in square brackets, a blank, then the message.
    EXPECT_EQ(PaneLines(c.pane, "页面格式已变化"_gbk),
              std::vector<std::string>{"[" + std::string(c.tag) + "] " + "页面格式已变化，改用通用读取"_gbk});
    EXPECT_EQ(State(c.tag).state, "fallback");
  }
}

// Ages on the cards are read relative to the fixed 12:00:00: 2h gives 10:00, 1 day gives the
// previous noon, 5 mins gives 11:55. Titles keep their <em> markup. Until the engine's own markers
// succeed, the recorded lastOk has a day count of 0.
TEST_F(EngineFallback, BingNewsCardsAreReadWithEnglishAgesAndTheWayBackIsWrittenOnce) {
  Serve("/news/search", "bing_news_cards.html");
  forum.EngineBing(*db, keyword);
  EXPECT_EQ(Column("url"), (std::vector<std::string>{"https://bing-a.example/a.html", "https://bing-b.example/b.html",
                                                     "https://bing-c.example/c.html"}));
  EXPECT_EQ(Column("title"), (std::vector<std::string>{"<em>苹果</em>发布新款折叠屏手机"_gbk, "<em>苹果</em>供应链传出最新消息"_gbk,
                                                       "库克谈<em>苹果</em>在华业务前景"_gbk}));
  EXPECT_EQ(Column("dtime"), (std::vector<std::string>{"2026-12-12 10:00:00", "2026-12-11 12:00:00", "2026-12-12 11:55:00"}));
  EXPECT_EQ(Column("source"), std::vector<std::string>(3, "必应新闻"_gbk));
  EXPECT_EQ(PaneLines(Pane::Forum, "[BINNS] "), std::vector<std::string>{"[BINNS] 页面格式已变化，改用通用读取"_gbk});
  const CollectState fallback = State("BINNS");
  EXPECT_EQ(fallback.state, "fallback");
  EXPECT_EQ(fallback.lastOk.days, 0);
  EXPECT_NE(fallback.detail.find("页面格式已变化，改用通用读取"_gbk), std::string::npos);

  // The old cards again: the engine's own markers read them and the state goes back.
  db->Execute("delete from newstab");
  // With the old card page, the engine's markers work again. Running twice checks that the "format
  // restored" line is written only once, that the state returns to "ok" with lastOk at the fixed
  // now, and that the detail still mentions the last fallback.
  Serve("/news/search", "bing_news.html");
  forum.EngineBing(*db, keyword);
  forum.EngineBing(*db, keyword);
  EXPECT_EQ(Column("url"), std::vector<std::string>{"http://bing1.example/a"});
  EXPECT_EQ(PaneLines(Pane::Forum, "[BINNS] "), std::vector<std::string>{"[BINNS] 页面格式已恢复，改回原有读取"_gbk});
  const CollectState ok = State("BINNS");
  EXPECT_EQ(ok.state, "ok");
  EXPECT_EQ(FormatDateTimeFull(ok.lastOk), "2026-12-12 12:00:00");
  EXPECT_NE(ok.detail.find("最近一次改用通用读取"_gbk), std::string::npos);
}

TEST_F(EngineFallback, SogouResultBlocksWithRelativeLinksKeepTheListedBlogSites) {
  Serve("/web", "sogou_web_results.html");
  news.EngineSogouBlog(*db, keyword);
  const std::string base = server.BaseUrl();
  // Relative result links are resolved against the fake server's own address, keeping their query
  // strings.
  EXPECT_EQ(Column("url"), (std::vector<std::string>{
                               base + "/link?url=hedJjaC291OvT2qk8Pq3bYtBz9pX7YgW4sL5rQ1Bfg0.&query=%E8%8B%B9%E6%9E%9C",
                               base + "/link?url=hedJjaC291OvT2qk8Pq3bYtBz9pX7YgW4sL5rQ1Bfg1.&query=%E8%8B%B9%E6%9E%9C"}));
  EXPECT_EQ(Column("title"), (std::vector<std::string>{"我的<em>苹果</em>手机使用半年心得"_gbk, "<em>苹果</em>产业链投资笔记之一"_gbk}));
  EXPECT_EQ(Column("source"), (std::vector<std::string>{"新浪博客"_gbk, "和讯博客"_gbk}));
  // A result whose date is a day alone stays in that form, while a dated time is stored in full.
  EXPECT_EQ(Column("dtime"), (std::vector<std::string>{"2026-12-11", "2026-12-09 12:00:00"}));
  EXPECT_EQ(Column("newstype"), std::vector<std::string>(2, "博客"_gbk));
  EXPECT_EQ(PaneLines(Pane::News, "[SOGOUBLOG] "), std::vector<std::string>{"[SOGOUBLOG] 页面格式已变化，改用通用读取"_gbk});
}

TEST_F(EngineFallback, PagesThatGiveNothingMarkTheEngineFailedAfterThreeInARow) {
  server.Route("/news/search", FakeServer::Page(""));
  // Two empty answers in a row still leave the state "ok". After two more, the state is "failed",
  // with lastFail at the fixed now and the detail naming the empty page.
  for (int i = 0; i < 2; ++i) forum.EngineBing(*db, keyword);
  EXPECT_EQ(State("BINNS").state, "ok");   // one empty answer is no failure yet
  forum.EngineBing(*db, keyword);
  forum.EngineBing(*db, keyword);
  const CollectState failed = State("BINNS");
  EXPECT_EQ(failed.state, "failed");
  EXPECT_EQ(FormatDateTimeFull(failed.lastFail), "2026-12-12 12:00:00");
  EXPECT_NE(failed.detail.find("返回了空页面"_gbk), std::string::npos);
  EXPECT_EQ(PaneLines(Pane::Forum, "[BINNS] "),
            std::vector<std::string>{"[BINNS] 连续多次没有读到结果，最近一次：没有应答或返回了空页面"_gbk});
  // the markers working again is the way back
  Serve("/news/search", "bing_news.html");
  // A single run in which the markers read results again is enough to write the recovery line.
  forum.EngineBing(*db, keyword);
  EXPECT_EQ(PaneLines(Pane::Forum, "[BINNS] "), std::vector<std::string>{"[BINNS] 已恢复正常"_gbk});
}

TEST_F(EngineFallback, TiebasLastPostRunsToTheEndOfTheList) {
  settings.simnum = 98;
  Apply();
  const std::string post = "<div class=\"s_post\"><span class=\"p_title\"><a href=\"/p/%d?pid=1#1\" target=\"_blank\">"
                           "<em>苹果</em>%s</a></span><div class=\"p_content\">内容</div> 贴吧：<a href=\"/f?kw=x\"><font "
                           "class=\"p_violet\">数码</font></a> 作者：<a>张三</a> <font class=\"p_green\">2026-12-12 "
                           "%s</font></div>\n";
  auto make = [&](int id, const char* title, const char* time) {
    char buf[1024];
    // The 1024-byte buffer is far larger than any expansion of the template here, so snprintf
    // never truncates a post.
    std::snprintf(buf, sizeof buf, post.c_str(), id, title, time);
    return std::string(buf);
  };
  // no "s_post" after the last post: the page numbers follow the list
  server.Route("/f/search/res",
               FakeServer::Page("<html><body><div class=\"s_post_list\">\n" + make(500, "手机降价了", "10:00") +
                                    make(600, "最后一帖也要收录", "09:00") +
                                    "</div><div class=\"pager pager-search\"><a href=\"/f/search/res?pn=2\">2</a>"
                                    "<span>2026-12-01</span></div></body></html>",
                                "UTF-8"));
  // The last post has no following "s_post" to end it, so it must run to the list's end. The
  // pager's link and its date 2026-12-01 must not become part of the last post or its date.
  forum.EngineTieba(*db, keyword);
  const std::string base = server.BaseUrl();
  EXPECT_EQ(Column("url"), (std::vector<std::string>{base + "/p/500", base + "/p/600"}));
  EXPECT_EQ(Column("dtime"), (std::vector<std::string>{"2026-12-12 10:00:00", "2026-12-12 09:00:00"}));
  EXPECT_EQ(State("BDTB").state, "ok");
}

// Items from "[" to the next "S" (Tieba's shape: an item ends where the next begins).
TEST(PageWalkItems, AnItemWithoutItsEndMarkerRunsToTheListEnd) {
  struct Case {
    const char* name;
    const char* page;
    const char* listEnd;
    std::vector<std::string> items;
  };
  // With no list end marker, the last item runs to the page's end and keeps "</ul>". An empty
  // first item "[S" ends the walk, even though "[b" follows.
  const Case cases[] = {
      {"every item ended by the next", "[aS[bS", "</ul>", {"a", "b"}},
      {"the last runs to the list end", "[aS[b</ul>tail", "</ul>", {"a", "b"}},
      {"the last runs to the page end", "[aS[b", "</ul>", {"a", "b"}},
      {"no list end marker given", "[aS[b</ul>", "", {"a", "b</ul>"}},
      {"an empty item still ends the walk", "[S[b", "</ul>", {}},
      {"no item at all", "nothing here", "</ul>", {}},
  };
  for (const Case& c : cases) {
    PageWalk page(c.page);
    std::vector<std::string> got;
    // At most five items are collected, so a walk that stops advancing ends the loop instead of
    // hanging. Each expected list is shorter than that.
    for (std::string item = CutItem(page, "[", "S", c.listEnd); !item.empty() && got.size() < 5;
         item = CutItem(page, "[", "S", c.listEnd)) {
      got.push_back(item);
      // Deleting the page up to the next "S" moves the walk past the item just taken. Without this
      // step, CutItem would cut the same item again.
      DeleteUpTo(page, PosNoCase("S", page));
    }
    EXPECT_EQ(got, c.items) << c.name;
  }
}

TEST(EnglishAges, AreReadAsTheChineseOnes) {
  // Ages are computed from this fixed noon. ClearFixedNow at the end undoes it, because this test
  // has no fixture to do that.
  SetFixedNow(DateTime::FromParts(2026, 12, 12, 12, 0, 0));
  struct Case {
    const char* text;
    const char* nextToResult;   // "" for none
    const char* asAge;          // AgeToTime of the whole text, "" for none
  } cases[] = {
      {"新浪科技 2h", "2026-12-12 10:00:00", ""},
      {"2h", "2026-12-12 10:00:00", "2026-12-12 10:00:00"},
      {"5 mins ago", "2026-12-12 11:55:00", "2026-12-12 11:55:00"},
      {"1 day ago", "2026-12-11 12:00:00", "2026-12-11 12:00:00"},
      {"3d", "2026-12-09 12:00:00", "2026-12-09 12:00:00"},
      {"2 Hours Ago", "2026-12-12 10:00:00", "2026-12-12 10:00:00"},
      {"30 seconds ago", "2026-12-12 12:00:00", "2026-12-12 12:00:00"},
      {"3D打印技术", "", ""},
      {"5G网络建设", "", ""},
      {"iPhone 15 Pro 发布", "", ""},
      {"续航 1.5h 以上", "", ""},
      {"15 m 长的桥", "", ""},
  };
  // "2h" after a source name is found next to a result, but the whole text is not an age. Product
  // and measure texts such as 3D, 5G, 15 Pro, 1.5h and "15 m" count as neither.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto d = DateNextToResult(Utf8ToGbk(c.text));
    EXPECT_EQ(d ? FormatDateTimeFull(*d) : std::string(), c.nextToResult);
    EXPECT_EQ(AgeToTime(Utf8ToGbk(c.text), false).value_or(""), c.asAge);
  }
  ClearFixedNow();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Real list pages read by the generic reading: the site's navigation and footer links are
// no results, whatever keyword they hold; the list's own links are.
TEST(RealListPagesGenericReading, NavigationAndFooterLinksAreNoResults) {
  const std::string dir = RealFixturesDir();
  // An empty directory means the shared real pages are absent, and the test is skipped.
  if (dir.empty()) GTEST_SKIP() << "shared/fixtures/real is not beside the source tree";
  struct Case {
    const char* file;
    const char* origin;
    const char* keyword;         // UTF-8
    std::vector<std::string> none;   // links of the navigation or footer that hold the keyword
    std::size_t atLeast;         // results with the keyword that the list holds
  };
  const Case cases[] = {
      {"m01-gerapy-netease-international-list.html", "http://news.163.com/world/", "网易",
       {"https://gulu.163.com", "http://sitemap.163.com/", "http://reg.163.com/Main.jsp?username=19940629cqc@163.com",
        "https://epay.163.com/"},
       0},
      {"m01-gerapy-netease-international-list.html", "http://news.163.com/world/", "特朗普", {}, 5},
      {"m02-gerapy-rtfund-xxpl-list.html", "http://www.rtfund.com/main/xxpl/index.html", "投资者", {}, 0},
      {"m02-gerapy-rtfund-xxpl-list.html", "http://www.rtfund.com/main/xxpl/index.html", "融通", {}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.keyword);
    const std::string page = Utf8OrRaw(ReadFile(dir + "pages/" + c.file));
    const std::vector<FeedEntry> all = ReadResultList(page, c.origin);
    const std::vector<FeedEntry> kept = ResultsWithKeyword(page, c.origin, Utf8ToGbk(c.keyword));
    // All entries the generic reading finds are checked, whatever keyword they hold. None may be a
    // javascript link, one of the listed navigation links, or a link to the footer hosts.
    for (const FeedEntry& e : all) {
      EXPECT_EQ(e.link.find("javascript"), std::string::npos) << e.link;
      EXPECT_EQ(std::count(c.none.begin(), c.none.end(), e.link), 0) << e.link;
      // footers and navigation of both sites: about, copyright, registration, mail
      for (const char* host : {"corp.163.com", "jubao.aq.163.com", "beian.miit.gov.cn", "mail.163.com", "gulu.163.com"})
        EXPECT_EQ(e.link.find(host), std::string::npos) << e.link;
    }
    EXPECT_GE(kept.size(), c.atLeast);
    // kept.front() sits only in the failure message, which gtest evaluates only when the
    // expectation fails, that is, when kept is non-empty.
    if (c.atLeast == 0) EXPECT_TRUE(kept.empty()) << kept.front().link;
  }
}

}  // namespace
