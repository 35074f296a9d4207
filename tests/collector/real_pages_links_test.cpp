// The links of real Chinese news pages (shared/fixtures/real/pages) as the crawl takes
// them: scheme-relative addresses with the page's scheme and their own host, no
// character reference left in an address or a link text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include "collector/crawl/crawl_fetch.h"
#include "collector/crawl/crawl_links.h"
#include "common/net/fetch.h"
#include "tests/support/real_fixtures.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Where the pages were published, as far as their collections say; the rest are
// taken from a secure address, so that a scheme-relative link must come out https.
std::string Origin(const std::string& file) {
  if (file.starts_with("m01")) return "http://news.163.com/world/";
  if (file.starts_with("m02")) return "http://www.rtfund.com/main/xxpl/index.html";
  return "https://news.example.cn/2019/0907/a.html";
}

TEST(RealPagesLinks, AreAbsoluteAddressesWithoutCharacterReferences) {
  const std::string dir = RealFixturesDir();
  if (dir.empty()) GTEST_SKIP() << "shared/fixtures/real is not beside the source tree";
  // "https://pagehost//host/path": a scheme-relative address taken for a relative one
  const std::regex doubled(R"(^https?://[^/]+//)");
  int pages = 0, links = 0, schemeRelative = 0, withAmp = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "pages/")) {
    const std::string file = entry.path().filename().string();
    if (entry.path().extension() != ".html") continue;
    ++pages;
    const std::string text = Utf8OrRaw(ReadFile(entry.path().string()));
    const std::string origin = Origin(file);
    const std::string base = BaseHref(text, origin);
    const PageLinks got = ExtractLinks(CutToBody(text), base.empty() ? origin : base);
    for (std::size_t i = 0; i < got.links.size(); ++i) {
      const std::string& link = got.links[i];
      ++links;
      EXPECT_TRUE(link.starts_with("http://") || link.starts_with("https://")) << file << ": " << link;
      EXPECT_FALSE(std::regex_search(link, doubled)) << file << ": " << link;
      EXPECT_EQ(link.find("&amp;"), std::string::npos) << file << ": " << link;
      EXPECT_EQ(link.find("&#"), std::string::npos) << file << ": " << link;
      EXPECT_EQ(got.titles[i].find("&amp;"), std::string::npos) << file << ": " << got.titles[i];
    }
    // how many of the written addresses needed the browser's reading
    for (std::size_t at = text.find("href=\"//"); at != std::string::npos; at = text.find("href=\"//", at + 1))
      ++schemeRelative;
    for (std::size_t at = text.find("&amp;"); at != std::string::npos; at = text.find("&amp;", at + 1)) ++withAmp;
  }
  EXPECT_EQ(pages, 21);
  std::cout << pages << " pages, " << links << " links kept; href=\"// written " << schemeRelative
            << " times, &amp; written " << withAmp << " times\n";
}

}  // namespace
