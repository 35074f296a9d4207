// Outline files as feed readers write them, and the ones we write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "collector/feeds/opml.h"
#include "common/core/gbk.h"

namespace {

// Real-world outline files kept outside this source tree; each test that needs one skips when it
// is absent rather than failing.
const std::string kRealFeeds = NEWSDESK_SOURCE_DIR "/../shared/fixtures/real/feeds/";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Numeric character references in names are decoded. The file has no folder outlines, so every
// source's folder is "".
TEST(OpmlFiles, FlatStringerExportWithCharacterReferences) {
  const std::string path = kRealFeeds + "g11_opml_flat_zh_ncr_stringer.opml";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "the shared real feeds are absent";
  const auto sources = ReadOpml(ReadFile(path));
  ASSERT_TRUE(sources.has_value());
  ASSERT_EQ(sources->size(), 5u);
  EXPECT_EQ(GbkToUtf8((*sources)[1].name), "始终");
  EXPECT_EQ((*sources)[1].xmlUrl, "https://liam0205.me/atom.xml");
  EXPECT_EQ(GbkToUtf8((*sources)[2].name), "云风的 BLOG");
  for (const OpmlSource& s : *sources) EXPECT_EQ(s.folder, "");
}

// Outlines with a text attribute but no title still get names from that text. Sources at the top
// level have folder "", and nested ones take their parent outline's text. "&amp;" in a name is
// decoded.
TEST(OpmlFiles, NetNewsWireFoldersWithTextButNoTitles) {
  const std::string path = kRealFeeds + "g12_opml_folders_no_title_attrs_nnw.opml";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "the shared real feeds are absent";
  const auto sources = ReadOpml(ReadFile(path));
  ASSERT_TRUE(sources.has_value());
  std::set<std::string> folders;
  for (const OpmlSource& s : *sources) {
    folders.insert(s.folder);
    EXPECT_FALSE(s.name.empty());
    EXPECT_FALSE(s.xmlUrl.empty());
  }
  EXPECT_EQ(folders, (std::set<std::string>{"", "Programming", "Macintosh", "Weblogs", "Writers"}));
  EXPECT_EQ(sources->front().name, "Daring Fireball");
  EXPECT_EQ(sources->front().htmlUrl, "http://daringfireball.net/");
  EXPECT_EQ(GbkToUtf8((*sources)[4].name), "chat & code");
}

TEST(OpmlFiles, AnythingButAWellFormedOutlineDocumentIsRefused) {
  // Refused: an unclosed document, a missing body, a non-outline root, an unclosed outline
  // element, non-XML and empty text.
  const char* refused[] = {
      "<?xml version=\"1.0\"?><opml version=\"2.0\"><head/><body><outline text=\"a\" xmlUrl=\"http://a/\"/>",
      "<?xml version=\"1.0\"?><opml version=\"2.0\"><head/></opml>",
      "<?xml version=\"1.0\"?><rss><channel/></rss>",
      "<opml><body><outline text=\"a\" xmlUrl=\"http://a/\"></body></opml>",
      "not xml at all",
      "",
  };
  for (const char* text : refused) EXPECT_FALSE(ReadOpml(text).has_value()) << text;
  // A well-formed outline with an empty body is accepted and gives no sources, so callers can tell
  // "no feeds" from "not an outline".
  const auto empty = ReadOpml("<opml version=\"1.0\"><body/></opml>");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST(OpmlFiles, WrittenOutlinesReadBackWithFoldersFeedsAndPages) {
  const std::vector<OpmlSource> sources = {
      {"默认"_gbk, "新华网 <要闻> & \"快讯\""_gbk, "http://www.news.cn/rss/yw.xml", ""},
      {"财经"_gbk, "财经网"_gbk, "", "http://www.caijing.example/"},
      {"默认"_gbk, "人民网"_gbk, "http://www.people.example/rss/politics.xml", "http://www.people.example/"},
  };
  // The name holds "<", "&" and quotes, which must survive the round trip unchanged. One source
  // has a page but no feed address.
  const std::string written = WriteOpml("信息源"_gbk, sources);
  EXPECT_NE(written.find("<opml version=\"2.0\">"), std::string::npos);
  // The needle is the UTF-8 form of the name, so the written file holds UTF-8 while the sources
  // carry _gbk text.
  EXPECT_NE(written.find(GbkToUtf8("新华网"_gbk)), std::string::npos);  // UTF-8 in the file
  const auto read = ReadOpml(written);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 3u);
  // grouped by folder in the order the folders first appear
  EXPECT_EQ((*read)[0].name, sources[0].name);
  EXPECT_EQ((*read)[0].folder, "默认"_gbk);
  EXPECT_EQ((*read)[0].xmlUrl, sources[0].xmlUrl);
  // Regrouping by folder moves the third input source, which shares the first folder, to second
  // place.
  EXPECT_EQ((*read)[1].name, "人民网"_gbk);
  EXPECT_EQ((*read)[1].htmlUrl, "http://www.people.example/");
  EXPECT_EQ((*read)[2].folder, "财经"_gbk);
  EXPECT_EQ((*read)[2].xmlUrl, "");
  EXPECT_EQ((*read)[2].htmlUrl, "http://www.caijing.example/");
}

}  // namespace
