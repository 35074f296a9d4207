#pragma once
// What an address typed into a source or subscription dialog answers with: a feed
// itself, or a page that announces feeds.
#include <string>
#include <vector>

#include "collector/feeds/feed_discovery.h"

struct FeedLookup {
  bool reached = false;              // the request brought an answer
  bool timedOut = false;             // no answer within the time allowed
  std::string error;                 // why not, when it did not
  bool isFeed = false;               // the address answers with a feed
  std::string title;                 // that feed's own title (GBK), when it is one
  std::vector<AnnouncedFeed> feeds;  // the feeds a page announces
};

// How long a look-up waits for a slow site.
inline constexpr int kFeedLookupTimeoutMs = 20000;

// One request of the address (the collector's request kind and proxy), waiting
// up to `timeoutMs` for the answer.
FeedLookup LookUpFeeds(const std::string& url, int timeoutMs = kFeedLookupTimeoutMs);
