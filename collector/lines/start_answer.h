#pragma once
// The first answer of a source's or a subscribed page's address. One request tells
// whether the address is a feed (then its entries are read and nothing else is
// requested) or a page (then the crawl goes on with this answer instead of asking
// again).
#include <string>

#include "common/net/fetch.h"

struct StartAnswer {
  bool reached = false;     // the request brought an answer
  bool notModified = false; // 304 to a conditional request: nothing new, nothing to read
  bool feed = false;        // the answer is a feed (IsFeed)
  std::string body;         // the raw bytes
  std::string contentType;  // the Content-Type header
  std::string finalUrl;     // where the answer came from, after redirects
  Validators validators;    // the answer's ETag and Last-Modified
  // The body as the page crawl takes its first answer: lines joined with CR LF,
  // "" when the request failed.
  std::string PageText() const;
};

// With validators of an earlier answer the request is conditional.
StartAnswer FetchStartAnswer(const std::string& url, const Validators& validators = {});
