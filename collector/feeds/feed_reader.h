#pragma once
// Reading news feeds: RSS 0.91/0.92/2.0, RSS 1.0 (RDF), Atom 1.0 (and the older
// Atom 0.3) and JSON Feed 1.0/1.1. A feed is recognised by its content, never by
// its address. XML feeds go through libxml2 in recovering mode, so a feed that is
// not well-formed is still read as far as the parser gets.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/datetime.h"

struct FeedEntry {
  std::string title;      // GBK plain text (HTML reduced to text, entities decoded)
  std::string link;       // absolute address, GBK
  std::string summary;    // GBK plain text
  std::optional<DateTime> published;  // local time
};

// True when the body is a feed: its root element is rss, rdf:RDF or feed, or it is
// a JSON object that names a JSON Feed version.
bool IsFeed(std::string_view body);

// The entries of a feed, in feed order. `contentType` is the HTTP Content-Type
// (its charset is used when the XML declaration names none); relative links are
// resolved against xml:base or `feedUrl`. nullopt when the body cannot be read as a
// feed at all.
std::optional<std::vector<FeedEntry>> ReadFeed(std::string_view body, std::string_view contentType,
                                               std::string_view feedUrl);

// The feed's own title (the channel's or the feed's, GBK plain text), "" when it
// has none or the body is no feed.
std::string FeedTitle(std::string_view body, std::string_view contentType);
