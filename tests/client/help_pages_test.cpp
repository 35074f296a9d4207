// The user guide shipped in help/: every link leads to a page that exists, and
// the navigation bar reaches every page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// NEWSDESK_SOURCE_DIR is a string literal joined to the path, so the pages are read from the
// source tree.
const fs::path kHelp = NEWSDESK_SOURCE_DIR "/data/help";

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> Links(const std::string& html) {
  std::set<std::string> out;
  // The capture stops at a quote or at '#'. So "page.htm#part" yields "page.htm", and a bare
  // "#top" yields an empty string, which is skipped below.
  static const std::regex href("href=\"([^\"#]*)");
  for (std::sregex_iterator it(html.begin(), html.end(), href), end; it != end; ++it)
    if (!(*it)[1].str().empty()) out.insert((*it)[1].str());
  return out;
}

TEST(HelpPages, EveryLinkLeadsToAPageAndTheBarReachesEveryPage) {
  std::set<std::string> pages;
  // nav.htm is left out of the page set and checked on its own below. A link pointing at nav.htm
  // would therefore fail as a missing page.
  for (const auto& e : fs::directory_iterator(kHelp))
    if (e.path().extension() == ".htm" && e.path().filename() != "nav.htm") pages.insert(e.path().filename());
  ASSERT_GE(pages.size(), 8u);
  ASSERT_TRUE(pages.count("index.htm"));
  for (const std::string& page : pages) {
    for (const std::string& link : Links(Read(kHelp / page))) {
      // Any ':' means a scheme such as http: or mailto:, so only relative links to guide pages
      // pass.
      EXPECT_EQ(link.find(':'), std::string::npos) << page << " links outside the guide: " << link;
      EXPECT_TRUE(pages.count(link)) << page << " links to a missing page: " << link;
    }
  }
  const std::set<std::string> bar = Links(Read(kHelp / "nav.htm"));
  for (const std::string& page : pages) EXPECT_TRUE(bar.count(page)) << page << " is not in the navigation bar";
}

}  // namespace
