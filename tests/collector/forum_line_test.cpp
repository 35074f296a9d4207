// The forum line against fixture result pages of its five engines.
#include <gtest/gtest.h>

#include "collector/lines/forum_line.h"
#include "tests/collector/line_fixture.h"

namespace {

// Every test here starts with one keyword row for "苹果" and one TBBSThread, on top of LineTest,
// which has routed every engine host to the fake server and applied settings with all lines on.
class ForumLine : public LineTest {
 protected:
  void SetUp() override {
    // The base setup runs first so the keyword row goes into the database it has prepared.
    LineTest::SetUp();
    keyword = AddKeyword("苹果"_gbk);
  }
  KeywordRow keyword;
  // One line object serves a whole test, so the first test's two Tianya calls run on the same
  // instance.
  TBBSThread line;
};

TEST_F(ForumLine, TianyaByTimeStopsAtOldPostByRelevanceReadsEveryPage) {
  // pageCount 2 caps the relevance pass at pn=1 and pn=2; Apply has to follow each settings change
  // for the line to see it.
  settings.pageCount = 2;
  Apply();
  Serve("/bbs", "tianya.html");
  // By time (true), the line asks for pn=1 with s=4 and stops at the old post, so only post-1 is
  // stored and pn=2 is never requested.
  line.EngineTianya(*db, keyword, true);
  EXPECT_EQ(Column("url"), std::vector<std::string>{"http://bbs.tianya.example/post-1.shtml"});
  // By relevance, it reads both pages; post-1 is already stored and is not added again, which
  // leaves post-1 and post-3.
  line.EngineTianya(*db, keyword, false);
  EXPECT_EQ(Queries("/bbs"), (std::vector<std::string>{"q=%e8%8b%b9%e6%9e%9c&s=4&f=0&pn=1", "q=%e8%8b%b9%e6%9e%9c&f=0&pn=1",
                                                       "q=%e8%8b%b9%e6%9e%9c&f=0&pn=2"}));
  EXPECT_EQ(Column("url"), (std::vector<std::string>{"http://bbs.tianya.example/post-1.shtml",
                                                     "http://bbs.tianya.example/post-3.shtml"}));
  Recordset rs = db->Open("select * from newstab where url='http://bbs.tianya.example/post-1.shtml'");
  // title keeps the page's <em> marks, bt is the same text with them removed, and this line leaves
  // cjdate null.
  EXPECT_EQ(rs["title"].AsString(), "<em>苹果</em>手机好用吗"_gbk);
  EXPECT_EQ(rs["bt"].AsString(), "苹果手机好用吗"_gbk);
  EXPECT_EQ(rs["source"].AsString(), "天涯社区-数码家电"_gbk);
  EXPECT_EQ(rs["dtime"].AsString(), "2026-12-12 10:30:00");
  EXPECT_EQ(rs["newstype"].AsString(), "论坛"_gbk);
  EXPECT_TRUE(rs["cjdate"].IsNull());
}

TEST_F(ForumLine, TiebaStoresThreadAndReplyEntries) {
  // With the title comparison on, a reply is a near duplicate of its own thread entry
  // ("回复:" is all that differs); switched off, both rows are stored.
  settings.simnum = 98;
  Apply();
  const std::string base = server.BaseUrl();
  // This row has the address of the page's /p/300 entry and a title no result can match; the final
  // count of 1 shows that entry is skipped by address.
  db->Execute("insert into newstab(keyword,title,url,newstype) values(" + Q("苹果"_gbk) + ",'x'," + Q(base + "/p/300") +
              "," + Q("贴吧"_gbk) + ")");
  Serve("/f/search/res", "tieba.html");
  line.EngineTieba(*db, keyword);
  // One request: rn=100 asks for a hundred results, so pn=1 is the only page.
  EXPECT_EQ(Queries("/f/search/res"), std::vector<std::string>{"isnew=1&kw=&qw=%c6%bb%b9%fb&rn=100&pn=1&only_thread=1"});
  // title<>'x' keeps the pre-inserted row out of the compared columns.
  const std::string tieba = "newstype='"_gbk + "贴吧"_gbk + "' and title<>'x'";
  // Reply entries keep their pid query and anchor, so /p/100 and its reply are different
  // addresses.
  EXPECT_EQ(Column("url", tieba), (std::vector<std::string>{base + "/p/100", base + "/p/100?pid=456#456", base + "/p/200"}));
  EXPECT_EQ(Column("title", tieba), (std::vector<std::string>{"<em>苹果</em>手机降价了"_gbk, "回复:<em>苹果</em>手机降价了"_gbk,
                                                              "<em>苹果</em>手机论坛帖"_gbk}));
  EXPECT_EQ(Column("source", tieba), (std::vector<std::string>{"数码贴吧"_gbk, "数码贴吧"_gbk, "手机贴吧"_gbk}));
  EXPECT_EQ(Count("url=" + Q(base + "/p/300")), 1);
}

// A single reply result gives two rows: the thread address without query and anchor, then the
// reply address with &amp; read as & and resolved against the server, e.g.
// "/p/400?pid=5&amp;cid=0#5" becomes base + "/p/400" and base + "/p/400?pid=5&cid=0#5".
TEST_F(ForumLine, TiebaAddressesAreReadAsBrowsersReadThem) {
  settings.simnum = 98;
  Apply();
  const std::string base = server.BaseUrl();
  server.Route("/f/search/res",
               FakeServer::Page("<html><body><div class=\"s_post_list\">\n<div class=\"s_post\"><span class=\"p_title\">"
                                "<a href=\"/p/400?pid=5&amp;cid=0#5\" target=\"_blank\">回复:<em>苹果</em>手机降价了</a>"
                                "</span><div class=\"p_content\">楼主说苹果降价了</div> 贴吧：<a href=\"/f?kw=x\"><font "
                                "class=\"p_violet\">数码</font></a> 作者：<a>张三</a> <font class=\"p_green\">2026-12-12 "
                                "10:00</font></div>\n<div class=\"s_post_end\"></div>\n</div></body></html>",
                                "UTF-8"));
  line.EngineTieba(*db, keyword);
  EXPECT_EQ(Column("url", "newstype='"_gbk + "贴吧"_gbk + "'"),
            (std::vector<std::string>{base + "/p/400", base + "/p/400?pid=5&cid=0#5"}));
}

TEST_F(ForumLine, ZhongsouSkipsBaiduZhidao) {
  Serve("/b", "zhongsou_bbs.html");
  // One request with nt=1; of the page's results only z1 is stored, with its source and content
  // text.
  line.EngineZhongsou(*db, keyword);
  EXPECT_EQ(Queries("/b"), std::vector<std::string>{"b=1&w=%e8%8b%b9%e6%9e%9c&s=0&sc=0&dt=0&t=0&pt=0&fo=&u=&au=&nt=1"});
  EXPECT_EQ(Column("url"), std::vector<std::string>{"http://z1.example/t1"});
  EXPECT_EQ(Column("source"), std::vector<std::string>{"天涯论坛"_gbk});
  EXPECT_EQ(Column("nr")[0].find("内容讲苹果"_gbk) != std::string::npos, true);
}

// Although pageCount is 2, only first=1 is requested; per the test name, a near duplicate on the
// page ends the paging.
TEST_F(ForumLine, BingAgeTextsAndNearDuplicateEndsPaging) {
  settings.pageCount = 2;
  Apply();
  Serve("/news/search", "bing_news.html");
  line.EngineBing(*db, keyword);
  EXPECT_EQ(Queries("/news/search"),
            std::vector<std::string>{"q=%e8%8b%b9%e6%9e%9c&p1=%5bNewsVertical+SortByDate%3d%221%22%5d&first=1&FORM=PONR"});
  EXPECT_EQ(Column("url"), std::vector<std::string>{"http://bing1.example/a"});
  EXPECT_EQ(Column("title"), std::vector<std::string>{"<em>苹果</em>发布新款手机"_gbk});
  // dtime is worked out from the result's age text; see BingTime below.
  EXPECT_EQ(Column("dtime"), std::vector<std::string>{"2026-12-12 09:00:00"});
  EXPECT_EQ(Column("source"), std::vector<std::string>{"新浪科技"_gbk});
}

TEST(ForumAges, BingTimeForms) {
  // With now fixed at 10:00, hours, minutes and days are subtracted: 3小时前 gives 07:00, 15分钟前 gives
  // 09:45 and 2天前 gives 12-10 10:00. A count of seconds leaves the time at 10:00:00, and 2026/12/1
  // becomes a zero-padded midnight.
  SetFixedNow(DateTime::FromParts(2026, 12, 12, 10, 0, 0));
  EXPECT_EQ(BingTime("3小时前"_gbk), "2026-12-12 07:00:00");
  EXPECT_EQ(BingTime("15分钟前"_gbk), "2026-12-12 09:45:00");
  EXPECT_EQ(BingTime("2天前"_gbk), "2026-12-10 10:00:00");
  EXPECT_EQ(BingTime("30秒前"_gbk), "2026-12-12 10:00:00");
  EXPECT_EQ(BingTime("2026/12/1"), "2026-12-01 00:00:00");
  // An age word with no number gives no value, while a count that is not a number throws.
  EXPECT_EQ(BingTime("昨天"_gbk), std::nullopt);
  EXPECT_ANY_THROW(BingTime("几小时前"_gbk));
  // Reset so later tests don't inherit the fixed clock.
  ClearFixedNow();
}

// The two titles differ in one of four characters, which the test name calls a tie at simnum 75.
// Under this variant (D1, S2, GreaterOrEqual) the candidate is still stored beside the existing
// row.
TEST_F(ForumLine, SimilarityTieIsKeptByThisLine) {
  settings.simnum = 75;
  Apply();
  AddItem("苹果"_gbk, "ABCD", "http://a.example/1", "论坛"_gbk);
  AdmissionVariant v;
  v.duplicate = DuplicateRule::D1;
  v.recent = RecentTitlesRule::S2;
  v.comparator = Comparator::GreaterOrEqual;
  NewItem item;
  item.title = item.bt = "ABCE";
  item.url = "http://a.example/2";
  item.newstype = "论坛"_gbk;
  item.dtime = Now();
  EXPECT_EQ(AdmitCandidate(*db, settings, v, keyword, item), Admission::Stored);
}

}  // namespace
