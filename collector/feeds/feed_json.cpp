// JSON Feed documents, read with Qt's JSON parser.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "collector/feeds/feed_dates.h"
#include "collector/feeds/feed_formats.h"
#include "collector/feeds/feed_links.h"
#include "collector/feeds/feed_markup.h"

namespace {

// Missing keys and non-string values give "", so callers can chain fallbacks with empty().
std::string Utf8(const QJsonObject& object, const char* key) {
  const QJsonValue value = object.value(QLatin1String(key));
  return value.isString() ? value.toString().toStdString() : std::string();
}

}  // namespace

std::optional<std::vector<FeedEntry>> ReadJsonFeed(std::string_view utf8, std::string_view feedUrl) {
  QJsonParseError error{};
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size())), &error);
  // Malformed JSON gives nullopt, and so does a top-level array or scalar or an "items" that is
  // missing or not an array.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject feed = doc.object();
  const QJsonValue items = feed.value(QLatin1String("items"));
  if (!items.isArray()) return std::nullopt;
  std::vector<FeedEntry> entries;
  for (const QJsonValue& value : items.toArray()) {
    // At most kMaxFeedEntries entries are kept. Non-object items are skipped and not counted.
    if (entries.size() >= kMaxFeedEntries) break;
    if (!value.isObject()) continue;
    const QJsonObject item = value.toObject();
    FeedEntry entry;
    entry.title = HtmlToText(Utf8(item, "title"));
    std::string href = Utf8(item, "url");
    // url wins over external_url, and the chosen link is resolved against the feed's own address.
    if (href.empty()) href = Utf8(item, "external_url");
    entry.link = ResolveFeedLink(feedUrl, href);
    // The summary falls back from summary to content_text to content_html, and only the last of
    // these is stripped of markup.
    entry.summary = CollapseBlanks(Utf8(item, "summary"));
    if (entry.summary.empty()) entry.summary = CollapseBlanks(Utf8(item, "content_text"));
    if (entry.summary.empty()) entry.summary = HtmlToText(Utf8(item, "content_html"));
    entry.published = ParseFeedDate(Utf8(item, "date_published"));
    // date_modified stands in when date_published is absent or unreadable, and both may leave
    // published empty.
    if (!entry.published) entry.published = ParseFeedDate(Utf8(item, "date_modified"));
    entries.push_back(std::move(entry));
  }
  return entries;
}
