/*
 * Pulls anchors and frame addresses out of fetched HTML with case-insensitive substring scans
 * instead of a parser. PageAnchors walks from each "<a" to the next "</a>", picks a title from the
 * visible text or the title attribute, and resolves the href against the page address.
 * ExtractLinks first deletes select and script elements, then splits the kept anchors into
 * parallel link and title lists. FrameLinks scans frame tags, then iframe tags, and turns each src
 * value into a page address.
 */
#include "collector/crawl/crawl_links.h"

#include "collector/crawl/crawl_addresses.h"
#include "collector/crawl/crawl_text.h"
#include "common/core/gbk.h"
#include "common/platform/pacing.h"
#include "common/text/byte_text.h"
#include "common/text/html_entities.h"
#include "common/text/markup.h"

#include <limits>

using namespace crawl;

namespace {

// Both caps count loop passes, so anchors or frames that are dropped still use up the limit.
constexpr int kMaxAnchors = 2000;
constexpr int kMaxFramesPerKind = 20;
constexpr auto npos = std::string::npos;

// The value of the anchor's title attribute ("" when it has none).
std::string TitleAttribute(std::string_view anchor) {
  const std::size_t at = FindNoCase(anchor, "title=");
  if (at == npos) return "";
  // 6 is the length of "title=".
  std::string_view rest = anchor.substr(at + 6);
  std::string value;
  if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
    const std::size_t close = rest.find(rest[0], 1);
    // An unclosed quote makes the rest of the anchor the value.
    value = rest.substr(1, close == npos ? npos : close - 1);
  } else {
    // An unquoted value ends at the first space, or runs to the end of the anchor.
    value = rest.substr(0, rest.find(' '));
  }
  return Trim(DecodeHtmlEntities(StripTagsNbsp(Trim(value))));
}

// The visible text of the anchor, its character references decoded, without any blank.
std::string AnchorText(std::string_view anchor) {
  std::string text = DecodeHtmlEntities(ReplaceAllNoCase(StripTagsNbsp(anchor), "&nbsp;", ""));
  // The GBK full-width space and the ASCII space are both removed, so a text made only of blanks
  // becomes empty and the title attribute is used instead.
  text = ReplaceAllNoCase(text, "　"_gbk, "");
  text = RemoveBytes(text, " ");
  return Trim(text);
}

}  // namespace

std::string StripSelectScript(std::string_view text) {
  try {
    // The largest long as the count makes DeleteSpans remove every span; if it throws, the text is
    // returned untouched.
    constexpr long kEvery = std::numeric_limits<long>::max();
    return bytetext::DeleteSpans(bytetext::DeleteSpans(text, "<select", "</select>", kEvery), "<script", "</script>",
                                 kEvery);
  } catch (...) {
    return std::string(text);
  }
}

std::vector<PageAnchor> PageAnchors(std::string_view page, std::string_view pageUrl) {
  std::vector<PageAnchor> out;
  std::size_t a = FindNoCase(page, "<a");
  std::size_t b = a == npos ? npos : FindNoCase(page, "</a>", a);
  PauseBudget pauses(kPagePauseBudgetMs);
  // "</a>" is searched from the current "<a", and the next "<a" from that "</a>", so each anchor
  // runs to the nearest close after its open.
  for (int n = 0; a != npos && b != npos && n < kMaxAnchors; ++n) {
    pauses.Pause(1);
    const std::string_view anchor = page.substr(a, b - a);
    std::string text = AnchorText(anchor);
    const std::string attr = TitleAttribute(anchor);
    std::string link = ResolveHref(anchor, pageUrl);
    if (text.empty()) text = attr;
    // For example, a 12-byte text with a 40-byte title attribute stores the attribute, while a
    // text of 8 bytes or less is always kept. The end index adds 4 for the length of "</a>".
    if (!text.empty() && link.size() > 9)
      out.push_back({a, b + 4, std::move(link), text.size() > 8 && text.size() < attr.size() ? attr : text});
    a = FindNoCase(page, "<a", b);
    b = a == npos ? npos : FindNoCase(page, "</a>", a);
  }
  return out;
}

PageLinks ExtractLinks(std::string_view body, std::string_view pageUrl) {
  PageLinks out;
  // The begin and end positions refer to the stripped text, and they are dropped here.
  for (PageAnchor& anchor : PageAnchors(StripSelectScript(body), pageUrl)) {
    out.links.push_back(std::move(anchor.link));
    out.titles.push_back(std::move(anchor.title));
  }
  return out;
}

std::vector<std::string> FrameLinks(std::string_view base, std::string_view body) {
  std::vector<std::string> out;
  for (std::string_view tagStart : {"<frame ", "<iframe "}) {
    std::size_t at = FindNoCase(body, tagStart);
    for (int n = 0; at != npos && n < kMaxFramesPerKind; ++n) {
      const std::size_t end = body.find('>', at);
      std::string tag(body.substr(at, end == npos ? npos : end - at));
      // The next search starts past the tag name, so the same tag is not found twice.
      at = FindNoCase(body, tagStart, at + tagStart.size());
      const std::size_t src = FindNoCase(tag, "src=");
      if (src == npos) continue;
      // Drops everything through "src=" (4 bytes).
      tag.erase(0, src + 4);
      for (char& c : tag)
        if (c == '>') c = ' ';
      // For example, src="a.html" id=x is cut at the space to "a.html" in quotes, and then the
      // quotes are removed.
      std::string value = Trim(RemoveBytes(tag.substr(0, tag.find(' ')), "\"'\\"));
      if (value.empty() || UnfetchableScheme(value)) continue;
      out.push_back(PageAddress(value, base));
    }
  }
  return out;
}
