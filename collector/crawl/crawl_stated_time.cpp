#include "collector/crawl/crawl_stated_time.h"

#include <cmath>
#include <initializer_list>

#include "collector/crawl/crawl_tags.h"
#include "collector/crawl/crawl_text.h"
#include "common/platform/clock.h"
#include "common/text/stated_time.h"

using namespace crawl;

namespace {

constexpr auto npos = std::string::npos;
// How far before an itemprop attribute the '<' of its tag may lie.
constexpr std::size_t kTagReach = 1024;

// A stated time the page may be dated with: from 2010 on and less than a day ahead,
// as the text search takes its dates.
std::optional<DateTime> Plausible(std::string_view text) {
  const std::optional<DateTime> t = ParseStatedTime(text);
  if (!t || *t < DateTime::FromParts(2010, 1, 1) || !(*t < Now().AddDays(1))) return std::nullopt;
  return t;
}

// The first plausible time that `pick` reads off a tag of that name in [from, to).
template <typename Pick>
std::optional<DateTime> FirstTag(std::string_view page, std::string_view name, Pick pick, std::size_t from = 0,
                                 std::size_t to = npos) {
  for (std::size_t at = FindTag(page, name, from); at != npos && at < to; at = FindTag(page, name, at + 1)) {
    const std::string_view tag = TagAt(page, at);
    if (tag.empty()) break;  // no tag is closed from here on
    if (std::optional<DateTime> t = Plausible(pick(TagAttributes(tag)))) return t;
  }
  return std::nullopt;
}

std::optional<DateTime> MetaNamed(std::string_view page, std::initializer_list<std::string_view> names) {
  return FirstTag(page, "meta", [&](const std::vector<TagAttribute>& attrs) -> std::string {
    for (std::string_view n : names)
      if (HasAttribute(attrs, "property", n) || HasAttribute(attrs, "name", n)) return AttributeValue(attrs, "content");
    return "";
  });
}

// Any element: a <meta> states it in content, a <time> in datetime.
std::optional<DateTime> ItemPropPublished(std::string_view page) {
  for (std::size_t at = FindNoCase(page, "itemprop"); at != npos; at = FindNoCase(page, "itemprop", at + 1)) {
    const std::size_t back = at > kTagReach ? at - kTagReach : 0;
    const std::size_t open = page.substr(back, at - back).rfind('<');
    if (open == npos) continue;
    const std::string_view tag = TagAt(page, back + open);
    if (back + open + tag.size() < at) continue;  // the attribute lies outside that tag
    const std::vector<TagAttribute> attrs = TagAttributes(tag);
    if (!HasAttribute(attrs, "itemprop", "datepublished")) continue;
    std::string stated = AttributeValue(attrs, "content");
    if (stated.empty()) stated = AttributeValue(attrs, "datetime");
    if (std::optional<DateTime> t = Plausible(stated)) return t;
  }
  return std::nullopt;
}

// The string after a JSON key that ends at page[keyEnd] (: "value"), before `limit`.
std::string JsonString(std::string_view page, std::size_t keyEnd, std::size_t limit) {
  std::size_t i = keyEnd;
  while (i < limit && static_cast<unsigned char>(page[i]) <= 32) ++i;
  if (i >= limit || page[i] != ':') return "";
  ++i;
  while (i < limit && static_cast<unsigned char>(page[i]) <= 32) ++i;
  if (i >= limit || page[i] != '"') return "";
  const std::size_t close = page.find('"', i + 1);
  if (close == npos || close > limit) return "";
  return std::string(page.substr(i + 1, close - i - 1));
}

// "datePublished" of schema.org, or "pubDate" as Baidu's article markup names it.
std::optional<DateTime> JsonLdPublished(std::string_view page) {
  for (std::size_t at = FindTag(page, "script"); at != npos; at = FindTag(page, "script", at + 1)) {
    const std::string_view tag = TagAt(page, at);
    if (tag.empty()) break;
    if (Lower(AttributeValue(TagAttributes(tag), "type")).find("ld+json") == npos) continue;
    const std::size_t from = at + tag.size();
    const std::size_t close = FindNoCase(page, "</script", from);
    const std::size_t limit = close == npos ? page.size() : close;
    for (std::string_view key : {"\"datePublished\"", "\"pubDate\""}) {
      for (std::size_t k = page.find(key, from); k != npos && k < limit; k = page.find(key, k + 1))
        if (std::optional<DateTime> t = Plausible(JsonString(page, k + key.size(), limit))) return t;
    }
    if (close == npos) break;
    at = close;
  }
  return std::nullopt;
}

std::optional<DateTime> TimeInArticle(std::string_view page) {
  for (std::size_t at = FindTag(page, "article"); at != npos; at = FindTag(page, "article", at + 1)) {
    const std::size_t close = FindNoCase(page, "</article", at);
    const std::optional<DateTime> t = FirstTag(
        page, "time", [](const std::vector<TagAttribute>& attrs) { return AttributeValue(attrs, "datetime"); }, at,
        close);
    if (t || close == npos) return t;
    at = close;
  }
  return std::nullopt;
}

}  // namespace

std::optional<DateTime> StatedPublicationTime(std::string_view page) {
  if (auto t = MetaNamed(page, {"article:published_time", "og:published_time", "og:article:published_time"})) return t;
  if (auto t = MetaNamed(page, {"pubdate", "publishdate", "og:pubdate"})) return t;
  if (auto t = ItemPropPublished(page)) return t;
  if (auto t = JsonLdPublished(page)) return t;
  return TimeInArticle(page);
}

std::string ArticleDate(const std::string& textDate, std::optional<DateTime> stated) {
  if (!stated) return textDate;
  DateTime shown;
  if (!ParseDateTime(textDate, shown) || std::fabs(shown.days - stated->days) > 1.0) return FormatDateTimeFull(*stated);
  const bool dateOnly = textDate.find(':') == npos;
  if (dateOnly && shown == stated->DateOnly()) return FormatDateTimeFull(*stated);
  return textDate;
}
