// Fetching a source page: cut to the body, script redirects (relative and
// absolute), short pages asked again of the socket client, failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collector/crawl/crawl_fetch.h"
#include "collector/crawl/crawl_links.h"
#include "common/core/gbk.h"
#include "tests/collector/crawl_site.h"

namespace {

// The cut starts at the first body, div or table tag, in any case, and keeps the rest; text with
// none of them comes back whole.
TEST(CrawlFetch, CutToBodyStartsAtTheFirstBodyDivOrTable) {
  EXPECT_EQ(CutToBody("<html><head><title>t</title></head><BODY><div>a</div></body>"), "<BODY><div>a</div></body>");
  EXPECT_EQ(CutToBody("<html><table>x</table><body>y"), "<table>x</table><body>y");
  EXPECT_EQ(CutToBody("<div>no body tag</div>"), "<div>no body tag</div>");
}

// The base tag without href is passed over. The scheme-relative base takes the page's scheme and
// has &amp; decoded, and links resolve against its directory, dropping its query. Without a base
// tag, linkBase is the page's own address.
TEST(CrawlFetch, LinksAreTakenAgainstTheBaseHref) {
  CrawlSite site;
  const std::string padding(600, ' ');
  site.site.Route("/based.html",
                  FakeServer::Page("<html><head><base target=_blank><base href=\"//cdn.example.com/a/?x=1&amp;y=2\">"
                                   "</head><body><a href=\"n/1.html\">" + "科技创新大会"_gbk + "</a>" + padding +
                                   "</body></html>"));
  const auto page = FetchSourcePage(site.Url("/based.html"));
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->linkBase, "http://cdn.example.com/a/?x=1&y=2");
  EXPECT_EQ(ExtractLinks(page->body, page->linkBase).links, std::vector<std::string>{"http://cdn.example.com/a/n/1.html"});

  const auto plain = FetchSourcePage(site.Url("/index.html"));
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->linkBase, site.Url("/index.html"));
}

// The site's go.html redirects by script; finalUrl reports the target, and the body is cut to
// start at the body tag.
TEST(CrawlFetch, FollowsAScriptRedirect) {
  CrawlSite site;
  const auto page = FetchSourcePage(site.Url("/go.html"));
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->finalUrl, site.Url("/index.html"));
  EXPECT_TRUE(page->body.starts_with("<body")) << page->body.substr(0, 40);
  EXPECT_NE(page->body.find("科技创新大会今日在北京隆重开幕"_gbk), std::string::npos);
}

// An absolute target is fetched exactly as written.
TEST(CrawlFetch, FollowsAnAbsoluteScriptRedirectAsItStands) {
  CrawlSite site;
  site.site.Route("/abs.html", FakeServer::Page("<script>window.location='" + site.Url("/side.html") + "'</script>"));
  const auto page = FetchSourcePage(site.Url("/abs.html"));
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->finalUrl, site.Url("/side.html"));
  // the UTF-8 page arrives as GBK text
  EXPECT_NE(page->body.find("侧栏创新动态新闻标题很长的一篇"_gbk), std::string::npos);
}

// A failing redirect target fails the whole fetch, and the target is requested only once.
TEST(CrawlFetch, FailsWhenTheRedirectTargetFails) {
  CrawlSite site;
  site.site.Route("/broken.html", FakeServer::Page("<script>window.location=\"gone.html\"</script>"));
  site.site.Route("/gone.html", FakeServer::Status(404, "not here"));
  EXPECT_FALSE(FetchSourcePage(site.Url("/broken.html")).has_value());
  EXPECT_EQ(site.Hits("/gone.html"), 1u);
}

// The tiny page is fetched twice, the second time through the socket client, whose body keeps the
// raw CRLF ending.
TEST(CrawlFetch, ShortPageIsAskedAgainOfTheSocketClient) {
  CrawlSite site;
  site.site.Route("/short.html", FakeServer::Page("<html><body>tiny</body></html>"));
  const auto page = FetchSourcePage(site.Url("/short.html"));
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(site.Hits("/short.html"), 2u);
  EXPECT_EQ(page->body, "<body>tiny</body></html>\r\n");
}

// A missing page is tried three times before the fetch gives up.
TEST(CrawlFetch, MissingPageFailsAfterEveryAttempt) {
  CrawlSite site;
  site.site.Route("/missing.html", FakeServer::Status(404, "not here"));
  EXPECT_FALSE(FetchSourcePage(site.Url("/missing.html")).has_value());
  EXPECT_EQ(site.Hits("/missing.html"), 3u);
}

}  // namespace
