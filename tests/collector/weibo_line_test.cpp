// The microblog line against fixture result pages of its three engines.
#include <gtest/gtest.h>

#include "collector/lines/weibo_line.h"
#include "tests/collector/line_fixture.h"

namespace {

class WeiboLine : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    keyword = AddKeyword("苹果"_gbk);
    settings.pageCount = 2;
    settings.filterList = BuiltInFilterEntry() + "|casino";
    Apply();
  }
  KeywordRow keyword;
  TWeiboThread line;
};

TEST_F(WeiboLine, BaiduPostsAuthorsAgesAndCuts) {
  Serve("/s", "baidu_weibo.html");
  line.RunEngine(*db, TWeiboThread::Baidu(), keyword);
  // No next-page link: the page is read and no further page requested.
  EXPECT_EQ(Queries("/s"), std::vector<std::string>{"wd=%e8%8b%b9%e6%9e%9c&pn=0&rn=100&cl=2&tn=baiduwb&ie=utf-8&rtt=2"});
  // The second post of the same author in the same minute is skipped; the ASCII filter
  // word never drops a post.
  EXPECT_EQ(Column("url"), (std::vector<std::string>{"http://weibo.example/u1", "http://weibo.example/u3",
                                                     "http://weibo.example/u4"}));
  EXPECT_EQ(Column("dtime"), (std::vector<std::string>{"2026-12-12 11:55:00", "2026-12-12 10:00:00",
                                                       "2026-12-11 12:00:00"}));
  EXPECT_EQ(Column("title")[0], "张三：苹果手机真好用"_gbk);
  EXPECT_EQ(Column("source")[0], "新浪微博"_gbk);
  EXPECT_EQ(Column("newstype")[0], "微博"_gbk);
  EXPECT_EQ(Column("nrzy")[0],
            "<div class=\"weibo_face\"><a href=\"http://weibo.example/u1\">"_gbk + "张三</a>：<em>苹果</em>手机真好用</div>"_gbk);
  // "A" + Chinese: the 66-byte cut falls inside a character, whose lone lead byte is
  // dropped at the store's edge; bt keeps 120 bytes of the marked-up post.
  const std::string plain = "A一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十"_gbk;
  EXPECT_EQ(Column("title")[2], plain.substr(0, 65));
  const std::string post = "<div class=\"weibo_face\"><a href=\"http://weibo.example/u4\">A</a>"_gbk + plain.substr(1);
  ASSERT_GE(static_cast<unsigned char>(post[119]), 0x80u);   // byte 120 opens a character
  EXPECT_EQ(Column("bt")[2], post.substr(0, 119));
}

TEST_F(WeiboLine, ChinaSoTimestampIsLocalTimeAndNextPageIsFollowed) {
  Serve("/weibo/search", "chinaso_weibo.html");
  line.RunEngine(*db, TWeiboThread::ChinaSo(), keyword);
  EXPECT_EQ(Queries("/weibo/search"),
            (std::vector<std::string>{"startTime=&endTime=&order=time&page=0&wd=%e8%8b%b9%e6%9e%9c",
                                      "startTime=&endTime=&order=time&page=1&wd=%e8%8b%b9%e6%9e%9c"}));
  EXPECT_EQ(Column("url"), std::vector<std::string>{"http://pgwb.example/u/1"});
  EXPECT_EQ(Column("dtime"), std::vector<std::string>{"2026-12-12 10:00:00"});
  EXPECT_EQ(Column("title"), std::vector<std::string>{"李四：<em>苹果</em>的新闻"_gbk});
  EXPECT_EQ(Column("source"), std::vector<std::string>{"腾讯微博"_gbk});
  EXPECT_EQ(Column("nr"), Column("nrzy"));
}

TEST_F(WeiboLine, PostAddressesAreReadAsBrowsersReadThem) {
  std::string page = Page("chinaso_weibo.html");
  const std::string written = "http://pgwb.example/u/1";
  page.replace(page.find(written), written.size(), "//pgwb.example/u/1?a=1&amp;b=2");
  server.Route("/weibo/search", FakeServer::Page(page, "UTF-8"));
  line.RunEngine(*db, TWeiboThread::ChinaSo(), keyword);
  EXPECT_EQ(Column("url"), std::vector<std::string>{"http://pgwb.example/u/1?a=1&b=2"});
}

TEST_F(WeiboLine, ZhongsouAsksWithGbkKeyword) {
  Serve("/wb", "zhongsou_weibo.html");
  line.RunEngine(*db, TWeiboThread::Zhongsou(), keyword);
  EXPECT_EQ(Queries("/wb"), std::vector<std::string>{"w=%c6%bb%b9%fb&form_id=1&v=%D6%D0%CB%D1&org=&sel=&s=&so=0&b=1"});
  EXPECT_EQ(Column("url"), std::vector<std::string>{"http://zs.example/p/1"});
  EXPECT_EQ(Column("title"), std::vector<std::string>{"王五说<em>苹果</em>好"_gbk});
  EXPECT_EQ(Column("dtime"), std::vector<std::string>{"2026-12-12 10:00:00"});
  EXPECT_EQ(Column("source"), std::vector<std::string>{"中搜微博"_gbk});
}

TEST_F(WeiboLine, ChineseFilterWordsDropPosts) {
  settings.filterList = BuiltInFilterEntry() + "|" + "手机 好用"_gbk;
  Apply();
  Serve("/s", "baidu_weibo.html");
  line.RunEngine(*db, TWeiboThread::Baidu(), keyword);
  // The first post is dropped, so the author's second post of that minute is kept.
  EXPECT_EQ(Column("title", "url='http://weibo.example/u1'"), std::vector<std::string>{"张三：又一条关于苹果的"_gbk});
}

TEST(WeiboTimes, ChinaSoSecondsCarryNoZoneShift) {
  EXPECT_EQ(FormatDateTimeFull(ChinaSoTime("0")), "1970-01-01 00:00:00");
  EXPECT_EQ(FormatDateTimeFull(ChinaSoTime("1797069600")), "2026-12-12 10:00:00");
  EXPECT_ANY_THROW(ChinaSoTime("12.5"));
  EXPECT_ANY_THROW(ChinaSoTime(""));
}

}  // namespace
