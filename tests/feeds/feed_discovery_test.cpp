// The feeds a page announces in its head.
#include <gtest/gtest.h>

#include <string>

#include "collector/feeds/feed_discovery.h"
#include "common/core/gbk.h"

namespace {

TEST(FeedDiscovery, AlternateLinksOfTheThreeFeedTypesResolvedAgainstThePage) {
  const std::string page =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>p</title>"
      "<link rel=\"stylesheet\" href=\"s.css\">"
      "<link rel=\"alternate stylesheet\" type=\"text/css\" href=\"t.css\">"
      "<link rel=\"Alternate\" type=\"application/rss+xml\" title=\"新闻 RSS\" href=\"rss/news.xml\">"
      "<link rel=alternate type=\"application/atom+xml; charset=utf-8\" href=//feeds.example/atom>"
      "<link rel=\"alternate\" type=\"application/feed+json\" href=\"/feed.json\" title=\"JSON\">"
      "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"rss/news.xml\">"
      "<link rel=\"alternate\" hreflang=\"en\" href=\"/en/\">"
      "</head><body><a rel=\"alternate\" type=\"application/rss+xml\" href=\"x\">in the body</a></body></html>";
  const auto feeds = DiscoverFeeds(page, "text/html", "https://www.site.example/china/index.html");
  ASSERT_EQ(feeds.size(), 3u);
  EXPECT_EQ(GbkToUtf8(feeds[0].title), "新闻 RSS");
  EXPECT_EQ(feeds[0].url, "https://www.site.example/china/rss/news.xml");
  EXPECT_EQ(feeds[0].type, "RSS");
  EXPECT_EQ(feeds[1].url, "https://feeds.example/atom");
  EXPECT_EQ(feeds[1].type, "Atom");
  EXPECT_EQ(feeds[2].url, "https://www.site.example/feed.json");
  EXPECT_EQ(feeds[2].type, "JSON Feed");
}

TEST(FeedDiscovery, GbkPagesBaseElementAndPagesWithoutFeeds) {
  const std::string gbk = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                          "<base href=\"http://news.example/cn/\">"
                          "<link rel=\"alternate\" type=\"application/rss+xml\" title=\""_gbk +
                          "国内要闻"_gbk + "\" href=\"gn.xml\"></head><body></body></html>";
  const auto feeds = DiscoverFeeds(gbk, "text/html", "http://news.example/");
  ASSERT_EQ(feeds.size(), 1u);
  EXPECT_EQ(feeds[0].title, "国内要闻"_gbk);
  EXPECT_EQ(feeds[0].url, "http://news.example/cn/gn.xml");
  EXPECT_TRUE(DiscoverFeeds("<html><head><title>x</title></head></html>", "", "http://a.example/").empty());
  EXPECT_TRUE(DiscoverFeeds("", "", "http://a.example/").empty());
  EXPECT_TRUE(DiscoverFeeds("<link rel=alternate type=application/rss+xml href=javascript:go()>", "",
                            "http://a.example/")
                  .empty());
}

}  // namespace
