// Scraped text written into the pages: nothing in it can run, the harmless
// markup stays; and a hostile item on a built page comes out inert.
#include <gtest/gtest.h>

#include "client/pages/html_sanitiser.h"
#include "client/pages/page_state.h"
#include "tests/client/pages_fixture.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Nothing that can run: no script element, no event attribute, no script address, no frame.
// A whole page has the product's own style element.
void ExpectInert(const std::string& html, const std::string& context, bool wholePage = false) {
  const std::string l = Lower(html);
  for (const char* bad : {"<script", "onerror", "onload", "onmouseover", "javascript:", "vbscript:", "<iframe",
                          "<frame", "<object", "<embed", "<style", "expression(", "data:text"}) {
    if (wholePage && std::string(bad) == "<style") continue;
    EXPECT_EQ(l.find(bad), std::string::npos) << bad << " in " << html << " from " << context;
  }
}

TEST(CleanScrapedHtml, HostileMarkupComesOutInert) {
  const char* const hostile[] = {
      "<script>alert(1)</script>news",
      "<SCRIPT src=http://evil/x.js></SCRIPT>",
      "<img src=x onerror=alert(1)>",
      "<img src=\"http://a/b.jpg\" onload='alert(1)'>",
      "<a href=\"javascript:alert(1)\">click</a>",
      "<a href=\" JaVaScRiPt:alert(1)\">click</a>",
      "<a href=\"&#106;avascript:alert(1)\">x</a>",
      "<img src=\"javascript:alert(1)\">",
      "<img src=\"data:text/html;base64,AAAA\">",
      "<iframe src=\"http://evil/\"></iframe>tail",
      "<frameset><frame src=x></frameset>",
      "<object data=x></object><embed src=x>",
      "<style>body{background:url(javascript:alert(1))}</style>",
      "<span style=\"width:expression(alert(1))\">x</span>",
      "<div onmouseover=\"alert(1)\">x</div>",
      "<scr<script>ipt>alert(1)</script>",
      "<svg><script>alert(1)</script></svg>",
      "<a href=x onclick=alert(1)>x</a>",
  };
  for (const char* h : hostile) ExpectInert(CleanScrapedHtml(h), h);
}

TEST(CleanScrapedHtml, HarmlessMarkupStays) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"big <em>word</em> here", "big <em>word</em> here"},
      {"<B>bold</B><br/>", "<b>bold</b><br>"},
      {"<img src=http://a.com/p.jpg width=20 class=z>", "<img src=\"http://a.com/p.jpg\" width=\"20\">"},
      {"<a href='https://a.com/x' target=_blank>x</a>", "<a href=\"https://a.com/x\" target=\"_blank\">x</a>"},
      {"<table><tr><td>cell</td></tr></table>", "cell"},
      {"a < b > c", "a &lt; b &gt; c"},
      {"<font color=red size=2>r</font>", "<font color=\"red\" size=\"2\">r</font>"},
      {"<!-- note -->text", "text"},
      {Utf8ToGbk("新闻<em>标题</em>"), Utf8ToGbk("新闻<em>标题</em>")},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanScrapedHtml(c.in), c.out) << c.in;
}

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Pages of 20,000 elements, each of which once made the cleaner read the rest of the
// text again: done in one pass, with the same output as element by element.
TEST(CleanScrapedHtml, LargePagesInOnePass) {
  EXPECT_EQ(CleanScrapedHtml(Repeat("<style>p{}</style>a", 20000)), std::string(20000, 'a'));
  EXPECT_EQ(CleanScrapedHtml(Repeat("<SCRIPT>x()</script><b>b</b>", 20000)), Repeat("<b>b</b>", 20000));
  // Every quote closes, but each '<' would read to the end to learn that its tag never does.
  const std::string open = Repeat("<a x=\">\" ", 20000);
  const std::string cleaned = CleanScrapedHtml(open);
  ExpectInert(cleaned, "unfinished tags");
  EXPECT_EQ(cleaned.find('<'), std::string::npos);
}

// Found by fuzzing: a second src after an allowed one was written unchecked.
TEST(CleanScrapedHtml, OnlyTheFirstOfRepeatedAttributesIsKept) {
  EXPECT_EQ(CleanScrapedHtml("<img src=a.png width=3 src=\"file:///etc/passwd\" width=9>"),
            "<img src=\"a.png\" width=\"3\">");
  EXPECT_EQ(CleanScrapedHtml("<a href=\"http://x/\" href=\"javascript:go()\">k</a>"), "<a href=\"http://x/\">k</a>");
}

TEST(CleanScrapedHtml, TheRestOfTheTextAfterAnUnfinishedTagIsText) {
  EXPECT_EQ(CleanScrapedHtml("a<b"), "a&lt;b");
  EXPECT_EQ(CleanScrapedHtml("x <a title='y <b>z</b>"), "x &lt;a title='y &lt;b&gt;z&lt;/b&gt;");
  EXPECT_EQ(CleanScrapedHtml("<b>k</b><img src=\"http://x/a.png"), "<b>k</b>&lt;img src=\"http://x/a.png");
}

TEST(SafeHref, OnlyWebAddresses) {
  EXPECT_EQ(SafeHref("http://a.com/x?y=1&z=2"), "http://a.com/x?y=1&z=2");
  EXPECT_EQ(SafeHref("HTTPS://a.com/\"><script>"), "HTTPS://a.com/%22%3E%3Cscript%3E");
  EXPECT_EQ(SafeHref("javascript:alert(1)"), "#");
  EXPECT_EQ(SafeHref("KEYWORD:alpha"), "#");
}

class HostilePages : public PagesDb {};

TEST_F(HostilePages, HostileItemIsInertOnEveryPageKind) {
  const int c = AddCategory("甲类");
  AddKeyword("alpha", c);
  const std::string title = "<script>alert(1)</script><em>alpha</em><img src=x onerror=alert(2)>";
  for (const char* type : {"新闻", "论坛", "微博"}) {
    ItemSpec it;
    it.keyword = "alpha";
    it.type = type;
    it.title = title;
    it.url = "javascript:alert(3)";
    it.source = "<a href=\"javascript:evil()\" onclick=\"x()\">src</a>";
    it.nrzy = "post <img src=\"http://p.com/a.jpg\" onerror=\"alert(4)\"><iframe src=http://evil></iframe>"
              "<img src=\"http://p.com/b.jpg\"><a href=\"javascript:alert(5)\">l</a>";
    AddItem(it);
  }
  ASSERT_TRUE(BuildOverviewPage(*db, state, settings).written);
  ExpectInert(Page("news.htm"), "overview", true);
  EXPECT_NE(Page("news.htm").find("<em>alpha</em>"), std::string::npos);
  ASSERT_TRUE(BuildKeywordPage(*db, state, settings, "alpha").written);
  ExpectInert(Page("news.htm"), "keyword page", true);
  ASSERT_TRUE(BuildWeiboKeywordPage(*db, state, settings, "alpha").written);
  const std::string weibo = Page("weibo.htm");
  // The page's own scripts and click handler are there; nothing of the post runs.
  EXPECT_EQ(Occurrences(weibo, "alert("), 0);
  EXPECT_EQ(Lower(weibo).find("javascript:"), std::string::npos);
  EXPECT_EQ(Lower(weibo).find("onerror"), std::string::npos);
  EXPECT_EQ(Lower(weibo).find("<iframe"), std::string::npos);
  EXPECT_NE(weibo.find("src=\"http://p.com/a.jpg\""), std::string::npos);
  state.kind = PageKind::kOverview;
  ASSERT_TRUE(BuildForumStylePage(*db, state, settings).written);
  ExpectInert(Page("ansxx.htm"), "forum style", true);
}

}  // namespace
