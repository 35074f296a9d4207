#include "collector/feeds/feed_lookup.h"

#include <exception>

#include "collector/feeds/feed_reader.h"
#include "common/net/fetch.h"

FeedLookup LookUpFeeds(const std::string& url) {
  FeedLookup lookup;
  HttpGetResult answer;
  try {
    answer = XmlHttpGetAnswer(url);
  } catch (const std::exception& e) {
    lookup.error = e.what();
    return lookup;
  }
  lookup.reached = true;
  lookup.isFeed = IsFeed(answer.body);
  if (!lookup.isFeed)
    lookup.feeds = DiscoverFeeds(answer.body, answer.contentType, answer.finalUrl.empty() ? url : answer.finalUrl);
  return lookup;
}
