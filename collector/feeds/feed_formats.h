#pragma once
// The two kinds of feed documents, read from UTF-8 text into entries whose texts
// are still UTF-8 (feed_reader turns them into the programs' GBK).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collector/feeds/feed_reader.h"

// RSS 0.9x/2.0, RSS 1.0 (RDF), Atom 1.0 and 0.3; nullopt when the root element is
// none of rss, RDF and feed, or nothing could be parsed.
std::optional<std::vector<FeedEntry>> ReadXmlFeed(std::string_view utf8, std::string_view feedUrl);
// JSON Feed 1.0 and 1.1; nullopt when the text is no JSON object with an items list.
std::optional<std::vector<FeedEntry>> ReadJsonFeed(std::string_view utf8, std::string_view feedUrl);

// Entries beyond this many are not read.
constexpr std::size_t kMaxFeedEntries = 5000;
