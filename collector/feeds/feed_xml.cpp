// RSS, RDF and Atom documents.
#include <libxml/tree.h>

#include <vector>

#include "collector/feeds/feed_dates.h"
#include "collector/feeds/feed_formats.h"
#include "collector/feeds/feed_links.h"
#include "collector/feeds/feed_markup.h"

namespace {

// Publication time elements, in the order they are trusted.
const char* const kDateElements[] = {"pubDate", "date", "published", "issued", "created", "updated", "modified"};

// The address that relative links of `node` are taken against: the feed address
// with every xml:base from the root down to the node applied in turn.
std::string BaseOf(const xmlNode* node, std::string_view feedUrl) {
  // The chain runs from the node up to the first node that is not an element (the document node).
  // It is then walked from the root down, so an inner xml:base is resolved against the outer ones.
  std::vector<const xmlNode*> chain;
  for (const xmlNode* n = node; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent) chain.push_back(n);
  std::string base(feedUrl);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // Attribute matches by local name, so xml:base is found as "base".
    const std::string value = Attribute(*it, "base");
    if (value.empty()) continue;
    const std::string resolved = ResolveFeedLink(base, value);
    // A base that resolves to "" is ignored, and the address built so far stays.
    if (!resolved.empty()) base = resolved;
  }
  return base;
}

std::optional<DateTime> FirstDate(const xmlNode* item) {
  // The order of kDateElements outranks document order: an item with updated before pubDate gets
  // its pubDate. Within one name the first child that parses wins, and unparseable ones are
  // skipped. Names are matched by local name, so dc:date counts as "date".
  for (const char* name : kDateElements) {
    for (const xmlNode* n = item->children; n != nullptr; n = n->next) {
      if (!IsElement(n, name)) continue;
      if (auto when = ParseFeedDate(TreeText(n))) return when;
    }
  }
  return std::nullopt;
}

// Text of an RSS element that may hold escaped markup.
std::string RssText(const xmlNode* node) { return node ? HtmlToText(TreeText(node)) : std::string(); }

// Text of an Atom text construct by its type (Atom 1.0) or mode (Atom 0.3).
std::string AtomText(const xmlNode* node) {
  if (node == nullptr) return {};
  const std::string type = Attribute(node, "type");
  const std::string mode = Attribute(node, "mode");
  // Base64-mode content is not decoded; the construct counts as empty.
  if (mode == "base64") return {};
  // The types are compared exactly, with case kept.
  if (type == "html" || type == "text/html" || mode == "escaped") return HtmlToText(TreeText(node));
  return TreeText(node);  // text, xhtml, and xml-mode content: the text of the subtree
}

FeedEntry RssEntry(const xmlNode* item, std::string_view feedUrl) {
  FeedEntry entry;
  entry.title = RssText(ChildElement(item, "title"));
  const std::string base = BaseOf(item, feedUrl);
  std::string href;
  for (const xmlNode* n = item->children; n != nullptr && href.empty(); n = n->next)
    if (IsElement(n, "link")) href = TreeText(n);
  for (const xmlNode* n = item->children; n != nullptr && href.empty(); n = n->next) {
    if (!IsElement(n, "link")) continue;
    const std::string rel = Attribute(n, "rel");
    if (rel.empty() || rel == "alternate") href = Attribute(n, "href");
  }
  if (href.empty()) {
    const xmlNode* guid = ChildElement(item, "guid");
    if (guid != nullptr && Attribute(guid, "isPermaLink") != "false") {
      const std::string text = TreeText(guid);
      if (text.starts_with("http://") || text.starts_with("https://")) href = text;
    }
  }
  if (href.empty()) href = Attribute(item, "about");  // rdf:about of RSS 1.0
  entry.link = ResolveFeedLink(base, href);
  const xmlNode* summary = ChildElement(item, "description");
  // An absent or empty description falls back to content:encoded, found by the local name
  // "encoded".
  if (summary == nullptr || TreeText(summary).empty()) summary = ChildElement(item, "encoded");
  entry.summary = RssText(summary);
  entry.published = FirstDate(item);
  return entry;
}

FeedEntry AtomEntry(const xmlNode* item, std::string_view feedUrl) {
  FeedEntry entry;
  entry.title = AtomText(ChildElement(item, "title"));
  const xmlNode* chosen = nullptr;
  // The first link that has an href and an empty or alternate rel wins. Failing that, the first
  // link that has an href wins, whatever its rel. Links self then alternate give alternate; links
  // self then enclosure give self.
  for (const xmlNode* n = item->children; n != nullptr; n = n->next) {
    if (!IsElement(n, "link") || Attribute(n, "href").empty()) continue;
    const std::string rel = Attribute(n, "rel");
    if (rel.empty() || rel == "alternate") {
      chosen = n;
      break;
    }
    if (chosen == nullptr) chosen = n;
  }
  // BaseOf starts at the link element itself, so an xml:base on the link applies too.
  if (chosen != nullptr) entry.link = ResolveFeedLink(BaseOf(chosen, feedUrl), Attribute(chosen, "href"));
  const xmlNode* summary = ChildElement(item, "summary");
  // When content is absent as well, summary becomes nullptr and AtomText yields "".
  if (summary == nullptr || AtomText(summary).empty()) summary = ChildElement(item, "content");
  entry.summary = AtomText(summary);
  entry.published = FirstDate(item);
  return entry;
}

void CollectItems(const xmlNode* parent, const char* name, std::vector<const xmlNode*>& items) {
  // The cap is checked against the shared vector, so over several calls the total stays within
  // kMaxFeedEntries, and a later call adds only what is left.
  for (const xmlNode* n = parent->children; n != nullptr && items.size() < kMaxFeedEntries; n = n->next)
    if (IsElement(n, name)) items.push_back(n);
}

}  // namespace

std::optional<std::vector<FeedEntry>> ReadXmlFeed(std::string_view utf8, std::string_view feedUrl) {
  XmlDocument doc = ParseXml(utf8);
  if (!doc) return std::nullopt;
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr) return std::nullopt;
  std::vector<const xmlNode*> items;
  std::vector<FeedEntry> entries;
  // An Atom root yields its entries; a feed with no entries gives an empty list, not nullopt.
  if (IsElement(root, "feed")) {
    CollectItems(root, "entry", items);
    for (const xmlNode* item : items) entries.push_back(AtomEntry(item, feedUrl));
    return entries;
  }
  if (IsElement(root, "rss")) {
    // For RSS the channel's items come first, then items placed directly under the root.
    if (const xmlNode* channel = ChildElement(root, "channel")) CollectItems(channel, "item", items);
    CollectItems(root, "item", items);
  } else if (IsElement(root, "RDF")) {
    // In RSS 1.0 the items are siblings of the channel, so the root's own items come first here.
    CollectItems(root, "item", items);
    if (const xmlNode* channel = ChildElement(root, "channel")) CollectItems(channel, "item", items);
  } else {
    // Any other root gives nullopt, even though IsFeed accepted the raw bytes.
    return std::nullopt;
  }
  for (const xmlNode* item : items) entries.push_back(RssEntry(item, feedUrl));
  return entries;
}
