/*
 * Cuts search result pages into items by fixed text markers. Each parser drops the text before the
 * first item, then repeatedly cuts the next item between its markers and eats the page through it.
 * It reads the fields from the cut piece, stopping at an empty piece or 200 items.
 */
#include "client/quick_search/new_key_pages.h"

#include "client/list_rules/name_rules.h"
#include "common/core/gbk.h"
#include "common/net/fetch.h"
#include "common/platform/pacing.h"
#include "common/text/dates.h"
#include "common/text/markup.h"
#include "common/text/page_address.h"

namespace {

// Pages are cut item by item; a page never holds more than this many.
constexpr int kMaxItemsPerPage = 200;

// Drops the text before the point 3 characters ahead of the first `marker`.
void DropBefore(std::string& page, const std::string& marker) {
  int at = PosNoCase(marker, page);
  // Keeps the 3 characters before the marker: a marker at 10 drops 6 bytes; at 1 to 3, or not
  // found, nothing goes.
  if (at > 0) page.erase(0, at > 3 ? at - 1 - 3 : 0);
}

// Drops the text up to (1-based) position `pos` + `extra` - 1, as the pages are eaten item by item.
void DropThrough(std::string& text, int pos, int extra) {
  // Example: pos 7, extra 5 drops 11 bytes, "</li>" at 7 to 11 included; pos 0 with extra 0 drops
  // nothing.
  size_t n = static_cast<size_t>(pos + extra - 1 > 0 ? pos + extra - 1 : 0);
  text.erase(0, std::min(n, text.size()));
}

}  // namespace

std::vector<FoundItem> ParseNewsPage(std::string page, const std::string& pageUrl) {
  const std::string item = "<li class=\"res-list\">";
  std::vector<FoundItem> items;
  DropBefore(page, item);
  std::string b = CutBetween(page, item, "</li>");
  while (!TrimText(b).empty() && int(items.size()) < kMaxItemsPerPage) {
    DropThrough(page, PosNoCase("</li>", page), 5);
    FoundItem f;
    f.url = PageAddress(CutBetween(b, "<a href=\"", "\" target=\"_blank\">"), pageUrl,
                        RelativeAddress::KeepAsWritten);
    f.title = CutBetween(b, "\" target=\"_blank\">", "</a><span");
    f.date = CutBetween(b, "<span title=\"", "\" data-pdate");
    // The marker is left at the start, so the "<em>" read next is the source's, not the title's
    // highlight.
    DropThrough(b, PosNoCase("</a><span", b), 0);
    f.source = CutBetween(b, "<em>", "</em>");
    int body = PosNoCase("</span></h3><p>", b);
    // 15 is the length of "</span></h3><p>"; without it the whole rest of the piece becomes the
    // summary.
    if (body > 0) DropThrough(b, body, 15);
    f.summary = b;
    items.push_back(std::move(f));
    b = CutBetween(page, item, "</li>");
  }
  return items;
}

std::vector<FoundItem> ParseBlogPage(std::string page, const std::string& pageUrl) {
  const std::string info = "<div class=\"r-info r-info2\">";
  const std::string box = "<div class=\"box-result clearfix\"";
  std::vector<FoundItem> items;
  DropBefore(page, info);
  std::string b = CutBetween(page, info, box);
  while (!TrimText(b).empty() && int(items.size()) < kMaxItemsPerPage) {
    Pause(1);
    // Eats the page into the next result box marker, so the next cut starts at the following item.
    DropThrough(page, PosNoCase(box, page), 30);
    FoundItem f;
    f.url = PageAddress(CutBetween(b, "<h2><a href=\"", "\" target=\"_blank\""), pageUrl,
                        RelativeAddress::KeepAsWritten);
    f.title = CutBetween(b, "target=\"_blank\">", "</a> <span class");
    f.title = ReplaceChars(f.title, "<span style=\"color:#C03\">", "<em>");
    f.title = ReplaceChars(f.title, "</span>", "</em>");
    f.source = CutBetween(b, "class=\"fgray\">", "</span><span class=\"fgray\">");
    const std::string author = "作者："_gbk;
    size_t at = f.source.find(author);
    if (at != std::string::npos) f.source.erase(at, author.size());
    f.source = ReplaceChars(f.source, " class=\"fblue\"", "");
    f.date = NormaliseDate(b);
    f.summary = CutBetween(b, "<p class=\"content\">", "<!---->");
    items.push_back(std::move(f));
    b = CutBetween(page, info, box);
    // The last item has no box after it and is cut against the filter block instead.
    if (b.empty()) b = CutBetween(page, info, "<div class=\"filterzz\">");
  }
  return items;
}

std::string NewKeySearchText(const std::string& keyword, const std::string& matchMode) {
  std::string text = TrimText(keyword);
  if (matchMode == "精准匹配"_gbk) text = "\"" + ReplaceChars(text, " ", "\" \"") + "\"";
  return UrlEncode(GbkToUtf8(text));
}
