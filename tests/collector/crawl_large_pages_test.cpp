// The crawl operations on large crafted pages: every one reads the page in time
// linear in its length. The pages hold 20,000 elements (or one very long one); the
// searches from the start after every element they once made would take minutes.
#include <gtest/gtest.h>

#include <string>

#include "collector/crawl/crawl_article.h"
#include "collector/crawl/crawl_dates.h"
#include "collector/crawl/crawl_links.h"
#include "common/core/gbk.h"

namespace {

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(CrawlLargePages, SelectsAndScriptsGoInOnePass) {
  EXPECT_EQ(StripSelectScript(Repeat("<script></script>", 20000) + "end"), "end");
  EXPECT_EQ(StripSelectScript(Repeat("a<SELECT x>o</select>b<script>s</SCRIPT>", 20000)), Repeat("ab", 20000));
  // A closing marker that is only whole once the element between is gone.
  EXPECT_EQ(StripSelectScript("<scr<script>x</script>ipt>y</script>z"), "z");
}

TEST(CrawlLargePages, LinksOfAPageWithTwentyThousandAnchors) {
  const std::string body = Repeat("<p><a href=\"/news/item.html\">" + "新闻标题"_gbk + "</a></p>", 20000);
  const PageLinks got = ExtractLinks(body, "http://www.a.com/");
  EXPECT_EQ(got.links.size(), 2000u);
  EXPECT_EQ(got.titles.back(), "新闻标题"_gbk);
}

TEST(CrawlLargePages, OneAnchorOfFullWidthBlanks) {
  const std::string body = "<a href=\"http://www.a.com/x.html\">" + Repeat("　"_gbk, 300000) + "t</a>";
  const PageLinks got = ExtractLinks(body, "http://www.a.com/");
  ASSERT_EQ(got.titles.size(), 1u);
  EXPECT_EQ(got.titles[0], "t");
}

TEST(CrawlLargePages, ArticleAndDateOfAPageWithoutEither) {
  // Short stretches between 20,000 links, and thousands of figures 2 with no date.
  const std::string body =
      Repeat("<a href=\"x.html\">2</a>" + "短文"_gbk + " 2 ", 20000) + "<a href=\"y.html\">end</a>";
  EXPECT_FALSE(FindArticle("短标题"_gbk, body).isArticle);
  EXPECT_EQ(FindDate(Repeat("x2", 200000)), "");
  EXPECT_EQ(FindDate(Repeat("x2", 200000) + "2024-05-06"), "");  // past the 500 windows
  EXPECT_EQ(FindDate(Repeat("x", 200000) + "2024-05-06"), "2024-05-06");
}

}  // namespace
