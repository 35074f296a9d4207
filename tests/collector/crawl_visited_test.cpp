// The visited list: a substring test over every address requested or examined,
// ASCII case ignored.
#include <gtest/gtest.h>

#include "collector/crawl/crawl_visited.h"

namespace {

TEST(CrawlVisited, AnAddressCountsAsVisitedWhenItOccursInTheList) {
  VisitedList visited;
  EXPECT_FALSE(visited.Contains("http://a.com/"));
  visited.Add("http://A.com/News/1.html");
  EXPECT_TRUE(visited.Contains("http://a.com/news/1.html"));
  EXPECT_TRUE(visited.Contains("http://a.com/"));        // the root, once a page below it was requested
  EXPECT_TRUE(visited.Contains("HTTP://A.COM/NEWS/1"));
  EXPECT_FALSE(visited.Contains("http://a.com/news/2.html"));
  visited.Clear();
  EXPECT_FALSE(visited.Contains("http://a.com/"));
}

}  // namespace
