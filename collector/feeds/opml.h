#pragma once
// Outline files (OPML 1.0 and 2.0) as feed readers write them: one outline per
// subscription, with its feed address (xmlUrl) and/or its page address (htmlUrl),
// inside folder outlines.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct OpmlSource {
  std::string folder;   // GBK; the nearest enclosing folder's name, "" at the top level
  std::string name;     // GBK; title, else text, else the address
  std::string xmlUrl;   // the feed address ("" for a page)
  std::string htmlUrl;  // the page address
};

// Every subscription of the file in document order. nullopt when the file is not a
// well-formed outline document (no <opml> root, no <body>, or a parse error): then
// nothing of it may be used.
std::optional<std::vector<OpmlSource>> ReadOpml(std::string_view bytes);

// An OPML 2.0 document (UTF-8) with one folder outline per distinct folder, in the
// order the folders first appear; a source with an xmlUrl is written as an RSS
// subscription, one without as a page (htmlUrl only).
std::string WriteOpml(std::string_view title, const std::vector<OpmlSource>& sources);
