/*
 * Decides from the body's content alone whether a fetched answer is a feed, and reads its entries
 * or its own title. RootName scans the raw bytes, before any charset conversion, past the
 * declaration, comments and document type to the root tag name, and IsFeed compares that name's
 * local part with rss, rdf or feed, or spots a JSON Feed. ReadFeed and FeedTitle both repeat that
 * test, convert the body to UTF-8 with the Content-Type's charset, drop the leading mark and
 * blanks, and branch to the JSON or the XML reading. Their texts are turned into GBK only at the
 * very end.
 */
#include "collector/feeds/feed_reader.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cctype>

#include "collector/feeds/feed_charset.h"
#include "collector/feeds/feed_formats.h"
#include "collector/feeds/feed_markup.h"
#include "common/core/gbk.h"

namespace {

// The byte goes to std::isspace as unsigned char, so bytes above 0x7F (lead bytes of UTF-8 or GBK)
// are never passed as negative values. Returns s.size() when only blanks remain.
std::size_t SkipBlanks(std::string_view s, std::size_t i) {
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

// Where the first thing that is neither a byte-order mark nor white space begins.
std::size_t Start(std::string_view body) {
  // Only the three-byte UTF-8 form of the mark is skipped. A body of that mark, two blanks and
  // then "<rss>" gives 5.
  return SkipBlanks(body, body.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0);
}

// The name of the root element, after the declaration, processing instructions,
// comments and the document type; "" when there is none.
std::string RootName(std::string_view s) {
  std::size_t i = Start(s);
  // Each prolog construct must be followed, after blanks, by another '<'. Any other text before
  // the root ends the loop with "".
  while (i < s.size() && s[i] == '<') {
    std::size_t end = std::string_view::npos;
    if (s.substr(i, 2) == "<?") {
      // The search starts at i and end is moved past the terminator, so the next scan begins right
      // after it.
      end = s.find("?>", i);
      if (end != std::string_view::npos) end += 2;
    } else if (s.substr(i, 4) == "<!--") {
      end = s.find("-->", i);
      if (end != std::string_view::npos) end += 3;
    } else if (s.substr(i, 2) == "<!") {  // the document type, with any internal subset
      const std::size_t bracket = s.find('[', i), close = s.find('>', i);
      // With an internal subset (a '[' before the first '>'), the end is the first '>' after the
      // first ']'; otherwise it is the first '>'.
      if (bracket != std::string_view::npos && bracket < close) {
        end = s.find("]", bracket);
        if (end != std::string_view::npos) end = s.find('>', end);
      } else {
        end = close;
      }
      if (end != std::string_view::npos) end += 1;
    } else {
      std::size_t j = i + 1;
      while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j])) && s[j] != '>' && s[j] != '/') ++j;
      return std::string(s.substr(i + 1, j - i - 1));
    }
    // An unterminated construct gives "", so such a body is never taken for a feed.
    if (end == std::string_view::npos) return {};
    i = SkipBlanks(s, end);
  }
  return {};
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool IsJsonFeed(std::string_view body) {
  const std::size_t i = Start(body);
  // The version address may stand anywhere in the body, not only as the version member's value;
  // the '{' must be the first thing after the mark and blanks.
  return i < body.size() && body[i] == '{' && body.find("jsonfeed.org/version") != std::string_view::npos;
}

}  // namespace

bool IsFeed(std::string_view body) {
  // JSON is tried first because RootName of a body that begins with '{' is "".
  if (IsJsonFeed(body)) return true;
  std::string name = RootName(body);
  // rfind keeps only the local part: "rdf:RDF" becomes "RDF" and "atom:feed" becomes "feed", both
  // then compared with ASCII case ignored.
  const std::size_t colon = name.rfind(':');
  if (colon != std::string::npos) name = name.substr(colon + 1);
  return EqualsNoCase(name, "rss") || EqualsNoCase(name, "rdf") || EqualsNoCase(name, "feed");
}

std::optional<std::vector<FeedEntry>> ReadFeed(std::string_view body, std::string_view contentType,
                                               std::string_view feedUrl) {
  if (!IsFeed(body)) return std::nullopt;
  std::string utf8 = DocumentToUtf8(body, contentType);
  // Start is applied again to the converted text, so the readers find the first '<' or '{' at
  // offset 0.
  utf8.erase(0, Start(utf8));
  std::optional<std::vector<FeedEntry>> entries =
      IsJsonFeed(utf8) ? ReadJsonFeed(utf8, feedUrl) : ReadXmlFeed(utf8, feedUrl);
  // nullopt from either reader is passed on. An empty list is still a successful read.
  if (!entries) return std::nullopt;
  for (FeedEntry& entry : *entries) {
    // Only the three text fields are converted; `published` is left as the readers set it.
    entry.title = Utf8ToGbk(entry.title);
    entry.link = Utf8ToGbk(entry.link);
    entry.summary = Utf8ToGbk(entry.summary);
  }
  return entries;
}

std::string FeedTitle(std::string_view body, std::string_view contentType) {
  if (!IsFeed(body)) return {};
  std::string utf8 = DocumentToUtf8(body, contentType);
  utf8.erase(0, Start(utf8));
  std::string title;
  if (IsJsonFeed(utf8)) {
    // On invalid JSON fromJson gives a null document whose object() is empty, so the title stays
    // "".
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(utf8));
    title = doc.object().value("title").toString().toStdString();
  } else if (XmlDocument doc = ParseXml(utf8)) {
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    // RSS and RDF keep the title in their channel, Atom in the feed itself.
    const xmlNode* channel = root ? ChildElement(root, "channel") : nullptr;
    const xmlNode* node = ChildElement(channel ? channel : root, "title");
    if (node) title = TreeText(node);
  }
  // Blanks are collapsed while the text is still UTF-8, where no-break and ideographic spaces can
  // be recognised, and only then converted to GBK.
  return Utf8ToGbk(CollapseBlanks(title));
}
