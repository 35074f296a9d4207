#pragma once
// The feeds an HTML page announces in its head:
// <link rel="alternate" type="application/rss+xml|atom+xml|feed+json" href=... title=...>.
#include <string>
#include <string_view>
#include <vector>

struct AnnouncedFeed {
  std::string title;  // GBK; "" when the page gives none
  std::string url;    // absolute, GBK
  std::string type;   // "RSS", "Atom" or "JSON Feed"
};

// In page order, each address once. `contentType` is the page's Content-Type
// (for its charset); `pageUrl` the address the page came from.
std::vector<AnnouncedFeed> DiscoverFeeds(std::string_view page, std::string_view contentType,
                                         std::string_view pageUrl);
