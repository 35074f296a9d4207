#include "collector/search/search_results.h"

#include <algorithm>
#include <exception>
#include <set>

#include "collector/crawl/crawl_addresses.h"
#include "collector/crawl/crawl_dates.h"
#include "collector/crawl/crawl_links.h"
#include "collector/crawl/crawl_text.h"
#include "collector/search/age_text.h"
#include "collector/search/site_chrome.h"
#include "common/core/gbk.h"
#include "common/text/byte_text.h"
#include "common/text/display_width.h"
#include "common/text/html_entities.h"
#include "common/text/markup.h"
#include "common/text/page_text.h"

namespace {

// A link text wider than this reads as a title (the crawl's rule for an article link).
constexpr int kTitleWidth = 10;
// The summary keeps this much of the text next to a result.
constexpr std::size_t kSummaryBytes = 400;
// The last result has no next result to end its text: it ends after as many bytes as
// the longest text of the results before it, or this many when it is the only one.
constexpr std::size_t kLoneResultBytes = 1500;

// Host and path of an address, lower case, without scheme, query and fragment.
std::string HostAndPath(std::string_view url) {
  std::string u = crawl::Lower(url);
  for (std::string_view scheme : {"http://", "https://"})
    if (u.rfind(scheme, 0) == 0) u.erase(0, scheme.size());
  u = u.substr(0, u.find_first_of("?#"));
  while (!u.empty() && u.back() == '/') u.pop_back();
  return u;
}

// Markup as one line of plain text: tags and "&nbsp;" gone, character references decoded,
// every run of blanks (also the full-width blank) one space.
std::string PlainText(std::string_view markup) {
  std::string text = DecodeHtmlEntities(StripTagsNbsp(markup));
  text = ReplaceAll(text, "　"_gbk, " ");
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 && i + 1 < text.size()) {  // a double-byte character
      out += text[i];
      out += text[++i];
    } else if (c <= 32) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += text[i];
    }
  }
  return Trim(out);
}

// An age next to a result: the number right before the first unit word the engines read,
// or the first English age when that comes earlier.
std::optional<DateTime> AgeNextToResult(std::string_view plain) {
  std::size_t best = std::string_view::npos;
  std::string unit;
  for (const std::string& word : {"分钟前"_gbk, "小时前"_gbk, "天前"_gbk, "秒前"_gbk}) {
    for (std::size_t at = plain.find(word); at != std::string_view::npos; at = plain.find(word, at + 1)) {
      // the word must follow a number (blanks between allowed), or be "秒前" alone
      std::size_t d = at;
      while (d > 0 && plain[d - 1] == ' ') --d;
      std::size_t s = d;
      // (a figure that ends a four-byte character is no part of the number)
      while (s > 0 && plain[s - 1] >= '0' && plain[s - 1] <= '9' && bytetext::OutsideFourByte(plain, s - 1) == s - 1) --s;
      if (s == d && word != "秒前"_gbk) continue;
      if (at < best) {
        best = at;
        unit = std::string(plain.substr(s, d - s)) + word;
      }
      break;
    }
  }
  // an English age ("2 hours ago", "3d") before the first Chinese one is taken instead
  if (const auto english = FindEnglishAge(plain); english && english->begin < best) {
    DateTime t;
    if (ParseDateTime(MinutesAgo(english->minutes), t)) return t;
  }
  if (best == std::string_view::npos) return std::nullopt;
  try {
    const std::optional<std::string> text = AgeToTime(unit, false);
    DateTime t;
    if (text && ParseDateTime(*text, t)) return t;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

std::optional<DateTime> DateNextToResult(std::string_view plain) {
  if (auto age = AgeNextToResult(plain)) return age;
  const std::string found = FindDate(plain);
  DateTime t;
  if (!found.empty() && ParseDateTime(found, t)) return t;
  return std::nullopt;
}

std::vector<FeedEntry> ReadResultList(std::string_view body, std::string_view pageUrl) {
  const std::string page = StripSelectScript(body);
  const std::string searchPage = HostAndPath(pageUrl);

  // The result links: as wide as a title, a page, not back to the search itself, not in
  // the site's navigation, header or footer, once each.
  std::vector<PageAnchor> results;
  std::set<std::string> seen;
  const std::vector<ByteRange> chrome = SiteChrome(page);
  for (PageAnchor& a : PageAnchors(page, pageUrl)) {
    if (DisplayWidth(a.title) <= kTitleWidth || !IsPageLink(a.link)) continue;
    if (InsideAny(chrome, a.begin)) continue;
    if (HostAndPath(a.link) == searchPage) continue;  // further pages, related searches
    if (!seen.insert(a.link).second) continue;
    results.push_back(std::move(a));
  }

  std::vector<FeedEntry> entries;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const PageAnchor& r = results[i];
    std::size_t end;
    if (i + 1 < results.size()) {
      end = results[i + 1].begin;
      longest = std::max(longest, end - r.end);
    } else {
      end = std::min(page.size(), r.end + (longest ? longest : kLoneResultBytes));
    }
    const std::string next = PlainText(std::string_view(page).substr(r.end, end - r.end));
    FeedEntry e;
    e.title = PlainText(std::string_view(page).substr(r.begin, r.end - r.begin));
    if (DisplayWidth(e.title) <= kTitleWidth) e.title = r.title;  // the title attribute read wider
    e.link = r.link;
    e.summary = bytetext::CutWhole(next, kSummaryBytes);
    e.published = DateNextToResult(next);
    entries.push_back(std::move(e));
  }
  return entries;
}
