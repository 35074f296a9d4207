#pragma once
// What an address typed into a source or subscription dialog answers with: a feed
// itself, or a page that announces feeds.
#include <string>
#include <vector>

#include "collector/feeds/feed_discovery.h"

struct FeedLookup {
  bool reached = false;              // the request brought an answer
  std::string error;                 // why not, when it did not
  bool isFeed = false;               // the address answers with a feed
  std::vector<AnnouncedFeed> feeds;  // the feeds a page announces
};

// One request of the address (the collector's request kind, its time-outs and proxy).
FeedLookup LookUpFeeds(const std::string& url);
