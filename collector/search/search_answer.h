#pragma once
// Asking a search source for one keyword and reading what it answers: a feed is read
// by the feed reader, an HTML page by the result-list reading.
#include <string>
#include <string_view>
#include <vector>

#include "collector/feeds/feed_reader.h"
#include "common/net/fetch.h"

struct SearchAnswer {
  bool answered = false;   // false: no connection, time-out or an error status
  std::string failure;     // why not, for the log (GBK)
  bool feed = false;       // the answer was a feed
  bool notModified = false;  // 304 to a conditional request: the results of last time
  Validators validators;   // the answer's ETag and Last-Modified
  std::vector<FeedEntry> results;
};

// Reads a fetched answer: a feed (told by its content) or an HTML result page, whose
// charset is taken from the Content-Type header or its own declaration.
SearchAnswer ReadSearchAnswer(std::string_view body, std::string_view contentType, const std::string& url);
// One request (5-second bounds, the proxy of the settings, redirects followed), then
// ReadSearchAnswer; conditional with the validators of an earlier answer, when given.
SearchAnswer FetchSearchAnswer(const std::string& url, const Validators& validators = {});
