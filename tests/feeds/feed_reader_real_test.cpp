// Feeds published by real sites (kept by feed readers' test suites), read in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "collector/feeds/feed_reader.h"
#include "common/core/gbk.h"
#include "tests/feeds/local_time_zone.h"
#include "tests/support/real_fixtures.h"

namespace {

// A folder that does not exist when the shared files are absent: every test below then skips itself.
const std::string kRealFeeds = RealFixturesDir().empty() ? std::string("/absent/") : RealFixturesDir() + "feeds/";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct RealFeed {
  const char* file;
  size_t entries;
  int entry;               // the entry checked below
  const char* title;       // UTF-8
  const char* link;
  const char* published;   // local time in China, "" for none
};

const RealFeed kRealFeedCases[] = {
    // CDATA title, "&amp;" in the link, RFC 822 time with its zone
    {"g01_rss2_zh_utf8_dapenti.xml", 30, 0, "CNN女主持人Clarissa Ward正戴着头巾在喀布尔街头采访",
     "http://www.dapenti.com/blog/more.asp?name=xilei&id=159076", "2021-08-19 17:45:00"},
    // blank lines before the XML declaration; a UTC time becomes UTC+8
    {"g02_rss2_zh_blanklines_before_xmldecl_pptmall.xml", 20, 0,
     "起跑线上的女生视频素材背景标题左侧进入PPT动画模板素材下载", "http://www.pptmall.net/38431.html",
     "2020-02-27 23:40:26"},
    // RSS 1.0 in GB2312 with dc:date; the Seq names five items, four are there
    {"g03_rss10_zh_gb2312_westca.xml", 4, 0, "想要飞 却怎么样也飞不高",
     "http://blog.westca.com/blog_wencheng/p_full/51156.html", "2005-12-22 06:51:36"},
    // Atom 1.0 with xml:base on the feed; no XML declaration
    {"g04_atom_feed_xmlbase_pappacoda.atom", 3, 2, "C su Windows", "https://andrea.pappacoda.it/blog/c_su_windows/",
     "2023-06-09 23:00:00"},
    // Atom 0.3 in GB2312: rel=alternate link, issued time with a -05:00 zone
    {"g05_atom03_zh_gb2312_xmlbase_eighthday.xml", 7, 0, "又颠了",
     "http://eighthday.blogspot.com/2005/11/blog-post_29.html", "2005-11-30 08:55:00"},
    // JSON Feed 1 with the text as \u escapes
    {"g06_jsonfeed10_zh_v2ex.json", 1, 0, "什么插件可以做到 JSON 格式化/压缩/还原/转 2JZ 的？",
     "https://www.v2ex.com/t/641290", "2020-01-31 23:05:16"},
    // no date anywhere
    {"g07_rss10_zh_gb2312_nodates_chen56.xml", 15, 0, "搬家", "http://www.blogcn.com/user3/chen56/blog/1629279.html",
     ""},
    // an undeclared &nbsp; does not stop the parser
    {"g08_malformed_nbsp_entity_mlook.xml", 15, 0, "别睡，这里有蛇", "http://www.mlook.mobi/book/info/65628",
     "2020-04-06 16:39:01"},
    // junk after the root element: every entry before it is read
    {"g09_malformed_atom_junk_after_root_mlog.xml", 185, 1, "哼哼", "https://mlog.club/topic/899",
     "2020-04-04 19:54:12"},
};

class RealFeeds : public ChinaTimeTest, public ::testing::WithParamInterface<RealFeed> {};

TEST_P(RealFeeds, EntriesTitlesLinksAndLocalTimes) {
  const RealFeed& c = GetParam();
  const std::string path = kRealFeeds + c.file;
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "the shared real feeds are absent: " << path;
  const std::string body = ReadFile(path);
  EXPECT_TRUE(IsFeed(body));
  const auto entries = ReadFeed(body, "", "http://feeds.example.com/rss.xml");
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), c.entries);
  const FeedEntry& e = (*entries)[c.entry];
  EXPECT_EQ(GbkToUtf8(e.title), c.title);
  EXPECT_EQ(e.link, c.link);
  EXPECT_EQ(e.published ? FormatDateTimeFull(*e.published) : "", c.published);
  for (const FeedEntry& each : *entries) {
    EXPECT_FALSE(each.title.empty());
    EXPECT_TRUE(each.link.starts_with("http://") || each.link.starts_with("https://")) << each.link;
    for (const char* tag : {"<p>", "<br", "<div", "<img", "<a ", "<iframe", "&nbsp;", "&amp;", "&lt;"})
      EXPECT_EQ(each.summary.find(tag), std::string::npos) << "markup left in: " << GbkToUtf8(each.summary);
  }
}

INSTANTIATE_TEST_SUITE_P(SharedFixtures, RealFeeds, ::testing::ValuesIn(kRealFeedCases));

TEST(RealFeedFiles, BrokenJsonFeedIsAFeedThatCannotBeReadAndOutlinesAreNoFeeds) {
  const std::string broken = kRealFeeds + "g10_malformed_jsonfeed_syntax_v2ex.json";
  if (!std::filesystem::exists(broken)) GTEST_SKIP() << "the shared real feeds are absent";
  const std::string body = ReadFile(broken);
  EXPECT_TRUE(IsFeed(body));
  EXPECT_FALSE(ReadFeed(body, "application/json", "https://www.v2ex.com/feed/").has_value());
  for (const char* outline : {"g11_opml_flat_zh_ncr_stringer.opml", "g12_opml_folders_no_title_attrs_nnw.opml"})
    EXPECT_FALSE(IsFeed(ReadFile(kRealFeeds + outline))) << outline;
}

TEST(RealFeedFiles, CharactersGbkLacksAreKeptInTitlesAndSummaries) {
  const struct {
    const char* file;
    const char* title;     // a title that holds some, or ""
    const char* summary;   // a piece of some summary that holds some
  } cases[] = {
      {"g09_malformed_atom_junk_after_root_mlog.xml", "好奇此论坛有对少用户٩(๑^o^๑)۶", "这个赞是不是应该横着展示😰"},
      {"g09_malformed_atom_junk_after_root_mlog.xml", "", "今年过年把瞌睡睡好了~ 😂"},
      {"g08_malformed_nbsp_entity_mlook.xml", "", "⭐ 大神级导演汤浅政明"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    const std::string path = kRealFeeds + c.file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "the shared real feeds are absent: " << path;
    const auto entries = ReadFeed(ReadFile(path), "", "http://feeds.example.com/rss.xml");
    ASSERT_TRUE(entries.has_value());
    bool titleFound = *c.title == '\0', summaryFound = false;
    for (const FeedEntry& e : *entries) {
      titleFound = titleFound || GbkToUtf8(e.title) == c.title;
      summaryFound = summaryFound || GbkToUtf8(e.summary).find(c.summary) != std::string::npos;
    }
    EXPECT_TRUE(titleFound);
    EXPECT_TRUE(summaryFound);
  }
}

TEST(RealFeedFiles, Gb2312FeedSummaryIsPlainChineseText) {
  const std::string path = kRealFeeds + "g05_atom03_zh_gb2312_xmlbase_eighthday.xml";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "the shared real feeds are absent";
  const auto entries = ReadFeed(ReadFile(path), "text/xml", "http://eighthday.blogspot.com/atom.xml");
  ASSERT_TRUE(entries && entries->size() > 1);
  // escaped xhtml content of the second entry, reduced to its text
  EXPECT_TRUE(GbkToUtf8((*entries)[1].summary).starts_with("我想我最好还是别再发艺术史PhD的春秋大梦了"))
      << GbkToUtf8((*entries)[1].summary);
}

}  // namespace
