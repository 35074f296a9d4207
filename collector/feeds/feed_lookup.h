#pragma once
// What an address typed into a source or subscription dialog answers with: a feed
// itself, or a page that announces feeds.
#include <atomic>
#include <string>
#include <vector>

#include "collector/feeds/feed_discovery.h"

struct FeedLookup {
  bool reached = false;              // the request brought an answer
  bool timedOut = false;             // no answer within the time allowed
  bool cancelled = false;            // abandoned by the caller before the answer came
  std::string error;                 // why not, when it did not
  bool isFeed = false;               // the address answers with a feed
  std::string title;                 // that feed's own title (GBK), when it is one
  std::vector<AnnouncedFeed> feeds;  // the feeds a page announces
};

// How long a look-up waits for a slow site.
inline constexpr int kFeedLookupTimeoutMs = 20000;

// One request of the address (the collector's request kind and proxy), waiting
// up to `timeoutMs` for the answer. Once `cancel` (when given) turns true the request
// is abandoned, within about a second, and the look-up says it was cancelled.
FeedLookup LookUpFeeds(const std::string& url, int timeoutMs = kFeedLookupTimeoutMs,
                       const std::atomic<bool>* cancel = nullptr);
