// Links and frames taken out of pages: anchor texts and title attributes, scripts
// and selects ignored, the 2,000-anchor and 20-frame bounds, a real list page.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "collector/crawl/crawl_links.h"
#include "common/core/gbk.h"

namespace {

const char* kPage = "http://www.a.com/d/index.html";

// Anchors that end with no title are absent from the expected lists: c.html (an image and no
// title), the javascript: address and "#". In the text "Hello World", the blank is dropped. In the
// /e.html anchor, &nbsp; in either case, the inner tags and the trailing full-width blank are
// dropped too.
TEST(CrawlLinks, TakesAnchorTextOrTitleAttribute) {
  const std::string body =
      "<div><a href=\"a.html\">Hello World</a>"
      "<a href=\"b.html\" title=\"" + "关于科技创新大会的完整报道标题"_gbk + "\">" + "科技创新大会报道"_gbk + "</a>"
      "<a href=\"c.html\"><img src=x.gif></a>"
      "<a href='d.html' title='Pic Title'><img src=y.gif></a>"
      "<a href=\"javascript:go()\">JS link</a>"
      "<a href=\"/e.html\">&nbsp;" + "新闻"_gbk + "&NBSP; <b>" + "标题　"_gbk + "</b></a>"
      "<a href=\"f.html\">ab</a><a href=\"#\">top</a></div>";
  const PageLinks got = ExtractLinks(body, kPage);
  // links and titles are parallel lists, one title per kept link, so an index into one is valid
  // for the other.
  ASSERT_EQ(got.links.size(), got.titles.size());
  const std::vector<std::string> links = {"http://www.a.com/d/a.html", "http://www.a.com/d/b.html",
                                          "http://www.a.com/d/d.html", "http://www.a.com/e.html",
                                          "http://www.a.com/d/f.html"};
  // an empty anchor text gives way to the title attribute, whose blanks are kept
  const std::vector<std::string> titles = {"HelloWorld", "关于科技创新大会的完整报道标题"_gbk, "Pic Title",
                                           "新闻标题"_gbk, "ab"};
  EXPECT_EQ(got.links, links);
  EXPECT_EQ(got.titles, titles);
}

// Named, hexadecimal and decimal character references are decoded in both anchor text and title
// attributes. &amp; becomes &, &ldquo; and &rdquo; become curly quotes, and the &#x…; and &#…;
// pair become the last two characters of the expected title. The &#8203; between the third
// anchor's words leaves nothing in its title.
TEST(CrawlLinks, TextsAndTitleAttributesAreReadWithTheirCharacterReferences) {
  const std::string body = "<a href=\"/n/1.html\">H&amp;M" + "集团预计关店"_gbk + "170" + "家"_gbk + "</a>" +
                           "<a href=\"/n/2.html\" title=\"&ldquo;" + "两会"_gbk + "&rdquo;&#x65F6;&#38388;\"></a>" +
                           "<a href=\"/n/3.html\">&lt;" + "专题"_gbk + "&gt;&#8203;" + "报道"_gbk + "</a>";
  const PageLinks got = ExtractLinks(body, kPage);
  const std::vector<std::string> titles = {"H&M集团预计关店170家"_gbk, "“两会”时间"_gbk, "<专题>报道"_gbk};
  EXPECT_EQ(got.titles, titles);
}

TEST(CrawlLinks, ShortTextKeepsItsOwnTitleAndShortAddressesAreDropped) {
  // text of 8 bytes or less stays even when the attribute is longer; an address of
  // 9 bytes or less ("http://a/" style) is no link
  const std::string body = "<a href=\"x.html\" title=\"a much longer title\">short</a>"
                           "<a href=\"http://a/\">tiny host</a>";
  const PageLinks got = ExtractLinks(body, kPage);
  // Only x.html is kept. Its title is the 5-byte anchor text rather than the longer attribute.
  ASSERT_EQ(got.links.size(), 1u);
  EXPECT_EQ(got.titles[0], "short");
}

TEST(CrawlLinks, IgnoresAnchorsInsideScriptsAndSelects) {
  const std::string body =
      "<script>document.write('<a href=\"s.html\">scripted</a>');</script>"
      "<select><option><a href=\"o.html\">option</a></option></select>"
      "<a href=\"kept.html\">kept</a>";
  const PageLinks got = ExtractLinks(body, kPage);
  ASSERT_EQ(got.links.size(), 1u);
  EXPECT_EQ(got.links[0], "http://www.a.com/d/kept.html");
  // Tags are matched whatever their case, and an opening tag may carry attributes. A <script> with
  // no closing tag is left in place together with everything after it.
  EXPECT_EQ(StripSelectScript("a<SCRIPT x>b</script>c<select>d</SELECT>e<script>open"), "ace<script>open");
}

TEST(CrawlLinks, StopsAfterTwoThousandAnchors) {
  std::string body;
  // This gives 2,100 anchors, one per line, numbered from p0.
  for (int i = 0; i < 2100; ++i) body += "<a href=\"p" + std::to_string(i) + ".html\">item" + std::to_string(i) + "</a>\n";
  const PageLinks got = ExtractLinks(body, kPage);
  ASSERT_EQ(got.links.size(), 2000u);
  // The first 2,000 anchors are kept in page order, so the last one is index 1999, and p2000
  // onward are ignored.
  EXPECT_EQ(got.links.back(), "http://www.a.com/d/p1999.html");
}

// Unquoted, single-quoted and double-quoted src values are all accepted, and tag names in any
// case. A frame without src adds nothing. "..\/up.html" climbs out of /d/ to the host's root.
TEST(CrawlFrames, FramesThenInlineFramesResolvedAgainstTheBase) {
  const std::string body =
      "<frameset><frame src=\"top.html\" name=t><FRAME SRC='http://b.com/f.html'></frameset>"
      "<iframe width=1 src=/ad/i.html></iframe><IFRAME src=\"https://c.com/x.html\"></IFRAME>"
      "<frame name=nosrc><iframe src=\"..\\/up.html\">";
  const std::vector<std::string> expected = {"http://a.com/d/top.html", "http://b.com/f.html",
                                             "http://a.com/ad/i.html", "https://c.com/x.html", "http://a.com/up.html"};
  EXPECT_EQ(FrameLinks("http://a.com/d/", body), expected);
}

TEST(CrawlFrames, AtMostTwentyOfEachKind) {
  std::string body;
  // Frames and inline frames alternate here, 25 of each.
  for (int i = 0; i < 25; ++i) body += "<frame src=f" + std::to_string(i) + ".html><iframe src=i" + std::to_string(i) + ".html>";
  const std::vector<std::string> got = FrameLinks("http://a.com/", body);
  // Twenty of each kind are kept, and all frames come before any inline frame whatever their order
  // in the page. That is why index 19 is the last frame and index 20 is the first inline frame.
  ASSERT_EQ(got.size(), 40u);
  EXPECT_EQ(got[19], "http://a.com/f19.html");
  EXPECT_EQ(got[20], "http://a.com/i0.html");
}

// Where a link or a frame points decides whether it costs a request: only http(s)
// and relative addresses are followed, every other scheme is skipped.
struct SchemeCase {
  const char* written;
  const char* followed;  // "" when skipped
};

class CrawlSchemes : public ::testing::TestWithParam<SchemeCase> {};

// Each case is checked twice against the same base, once as an iframe src and once as an anchor
// href. A skipped address must yield an empty list from both FrameLinks and ExtractLinks.
TEST_P(CrawlSchemes, OnlyFetchableAddressesAreFollowed) {
  const SchemeCase& c = GetParam();
  // An empty followed string means an empty expected list, not a list holding "".
  const std::vector<std::string> expected =
      *c.followed ? std::vector<std::string>{c.followed} : std::vector<std::string>{};
  const std::string frame = std::string("<iframe src=\"") + c.written + "\" width=0></iframe>";
  EXPECT_EQ(FrameLinks("http://a.com/list/163/", frame), expected) << frame;
  const std::string anchor = std::string("<a href=\"") + c.written + "\">some news</a>";
  EXPECT_EQ(ExtractLinks(anchor, "http://a.com/list/163/").links, expected) << anchor;
}

// Schemes are recognised in any letter case. A colon written as the reference &#58; still marks
// javascript as skipped. "//b.com/…" takes http from the base. An uppercase HTTPS address is
// followed exactly as written.
INSTANTIATE_TEST_SUITE_P(
    Addresses, CrawlSchemes,
    ::testing::Values(SchemeCase{"chrome-extension://abcdefghij/content.html", ""},
                      SchemeCase{"CHROME-EXTENSION://abcdefghij/content.html", ""},
                      SchemeCase{"chrome://settings/", ""}, SchemeCase{"about:blank", ""},
                      SchemeCase{"javascript:void(0)", ""}, SchemeCase{"javascript&#58;false", ""},
                      SchemeCase{"data:text/html;base64,PGI+eDwvYj4=", ""},
                      SchemeCase{"blob:http://a.com/5f1e-77aa", ""}, SchemeCase{"mailto:desk@a.com", ""},
                      SchemeCase{"ftp://files.a.com/pub/list.html", ""}, SchemeCase{"tel:+861012345678", ""},
                      SchemeCase{"http://b.com/n/1.html", "http://b.com/n/1.html"},
                      SchemeCase{"HTTPS://b.com/n/1.html", "HTTPS://b.com/n/1.html"},
                      SchemeCase{"//b.com/n/1.html", "http://b.com/n/1.html"},
                      // a colon after the path begins is no scheme
                      SchemeCase{"n/a:b.html", "http://a.com/list/163/n/a:b.html"},
                      SchemeCase{"/go?to=http:x", "http://a.com/go?to=http:x"},
                      SchemeCase{"./time:12.html", "http://a.com/list/163/time:12.html"}));

TEST(CrawlLinks, RealListPage) {
  std::ifstream in("/work/shared/fixtures/real/list-gbk-163.html", std::ios::binary);
  // The test is skipped, not failed, when the fixture file cannot be opened.
  if (!in) GTEST_SKIP() << "real fixture pages not available";
  std::stringstream ss;
  ss << in.rdbuf();
  const PageLinks got = ExtractLinks(ss.str(), "https://news.163.com/domestic/");
  ASSERT_EQ(got.links.size(), got.titles.size());
  // Besides the count and the first entry (the 163 home page), every link must come out absolute
  // with an http or https scheme, and none may have an empty title.
  EXPECT_EQ(got.links.size(), 734u);
  EXPECT_EQ(got.links[0], "http://www.163.com/");
  EXPECT_EQ(got.titles[0], "网易首页"_gbk);
  for (std::size_t i = 0; i < got.links.size(); ++i) {
    EXPECT_TRUE(got.links[i].starts_with("http://") || got.links[i].starts_with("https://")) << got.links[i];
    EXPECT_FALSE(got.titles[i].empty());
  }
}

}  // namespace
