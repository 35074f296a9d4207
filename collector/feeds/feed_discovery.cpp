/*
 * Finds the feed links an HTML page announces. DiscoverFeeds brings the page to UTF-8 by way of
 * GBK and parses it as HTML. Walk then visits the elements depth-first, moving the base address at
 * each <base> and collecting the <link rel=alternate> elements whose type names RSS, Atom or JSON
 * Feed. Results are stored in GBK, and each address is kept only once, at its first place.
 */
#include "collector/feeds/feed_discovery.h"

#include <libxml/tree.h>

#include "collector/feeds/feed_links.h"
#include "collector/feeds/feed_markup.h"
#include "common/core/gbk.h"
#include "common/net/charset.h"
#include "common/text/byte_text.h"

namespace {

// The kind of feed a link type names, or "" for any other type.
std::string FeedKind(std::string type) {
  type = bytetext::LowerAsciiText(CollapseBlanks(type));
  // Parameters after ';' are dropped, so "application/rss+xml; charset=utf-8" still gives "RSS".
  type = type.substr(0, type.find(';'));
  if (type == "application/rss+xml") return "RSS";
  if (type == "application/atom+xml") return "Atom";
  if (type == "application/feed+json") return "JSON Feed";
  return {};
}

bool HasAlternate(const std::string& rel) {
  // Padding with spaces makes the search match whole words: "home alternate" matches, but
  // "alternates" does not.
  const std::string words = " " + bytetext::LowerAsciiText(CollapseBlanks(rel)) + " ";
  return words.find(" alternate ") != std::string::npos;
}

void Walk(const xmlNode* node, std::string& base, std::vector<AnnouncedFeed>& found, int depth) {
  // The walk stops at 64 levels, and deeper elements are not visited.
  if (depth > 64) return;
  for (const xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (IsElement(n, "base")) {
      const std::string href = ResolveFeedLink(base, Attribute(n, "href"));
      // base is shared by reference across the whole walk, so a <base> affects every later link in
      // document order, not only its descendants.
      if (!href.empty()) base = href;
    } else if (IsElement(n, "link") && HasAlternate(Attribute(n, "rel"))) {
      const std::string kind = FeedKind(Attribute(n, "type"));
      const std::string url = ResolveFeedLink(base, Attribute(n, "href"));
      if (!kind.empty() && !url.empty()) {
        bool known = false;
        // The comparison is made in GBK, the form in which addresses are stored in found.
        for (const AnnouncedFeed& f : found) known = known || f.url == Utf8ToGbk(url);
        if (!known) found.push_back({Utf8ToGbk(CollapseBlanks(Attribute(n, "title"))), Utf8ToGbk(url), kind});
      }
    }
    Walk(n->children, base, found, depth + 1);
  }
}

}  // namespace

std::vector<AnnouncedFeed> DiscoverFeeds(std::string_view page, std::string_view contentType,
                                         std::string_view pageUrl) {
  std::vector<AnnouncedFeed> found;
  // The page is converted to GBK using the charset from the header or the page itself, then back
  // to UTF-8 for libxml.
  const std::string utf8 = GbkToUtf8(BodyToGbk(page, DeclaredCharset(contentType, page)));
  XmlDocument doc = ParseHtml(utf8);
  if (!doc) return found;
  std::string base(pageUrl);
  Walk(xmlDocGetRootElement(doc.get()), base, found, 0);
  return found;
}
