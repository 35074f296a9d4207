/*
 * Makes one request to an address and sorts the answer into a feed, whose title is read, or a
 * page, whose announced feeds are discovered. Failures fill error and flag a cancellation or
 * time-out, then return before reached is set.
 */
#include "collector/feeds/feed_lookup.h"

#include <chrono>
#include <exception>

#include "collector/feeds/feed_reader.h"
#include "common/net/fetch.h"

FeedLookup LookUpFeeds(const std::string& url, int timeoutMs, const std::atomic<bool>* cancel) {
  FeedLookup lookup;
  HttpGetResult answer;
  const auto start = std::chrono::steady_clock::now();
  try {
    answer = XmlHttpGetAnswer(url, timeoutMs, cancel);
  } catch (const RequestCancelled& e) {
    lookup.error = e.what();
    lookup.cancelled = true;
    return lookup;
  } catch (const std::exception& e) {
    lookup.error = e.what();
    // A failure after (nearly) the whole wait is the time-out, whatever the
    // transfer library calls it.
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // Example: with 20000 ms allowed, a failure after 18000 ms or more counts as a time-out.
    lookup.timedOut = waited.count() >= timeoutMs * 9 / 10;
    return lookup;
  }
  lookup.reached = true;
  lookup.isFeed = IsFeed(answer.body);
  // Only non-feeds are searched for announced links. They are resolved against the address after
  // redirects when the answer gives one.
  if (lookup.isFeed)
    lookup.title = FeedTitle(answer.body, answer.contentType);
  else
    lookup.feeds = DiscoverFeeds(answer.body, answer.contentType, answer.finalUrl.empty() ? url : answer.finalUrl);
  return lookup;
}
