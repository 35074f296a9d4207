/*
 * Fetches a crawled page. The first answer comes from the XML-HTTP client. A short answer is
 * searched for a script redirect, which is followed once; an answer that is too short without one,
 * or that is empty, falls back to the socket client and then to XML-HTTP again. The base href and
 * the stated time are read from the whole text before it is cut to its body.
 */
#include "collector/crawl/crawl_fetch.h"

#include <algorithm>

#include "collector/crawl/crawl_addresses.h"
#include "collector/crawl/crawl_stated_time.h"
#include "collector/crawl/crawl_tags.h"
#include "collector/crawl/crawl_text.h"
#include "common/net/fetch.h"

using namespace crawl;

namespace {

constexpr auto npos = std::string::npos;

// Lines split at CR, LF or CR LF and joined again with CR LF after each, as the
// XML-HTTP client delivers them.
std::string JoinLinesCrLf(std::string_view bytes) {
  std::string out;
  // Reserves about 1/32 extra room for the CRs that are added.
  out.reserve(bytes.size() + bytes.size() / 32);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t end = bytes.find_first_of("\r\n", i);
    out += bytes.substr(i, end == npos ? npos : end - i);
    out += "\r\n";
    if (end == npos) break;
    // CR LF counts as one break, and a lone CR or LF as one too. Example: "a\nb" gives
    // "a\r\nb\r\n", and "a\n" gives "a\r\n".
    i = end + ((bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1);
  }
  return out;
}

// The quoted value after "location=" in a script redirect, or "" when there is none.
std::string RedirectTarget(std::string_view text) {
  // Removing blanks lets "location = 'x'" match. Double quotes are tried before single ones.
  const std::string packed = RemoveBytes(text, " ");
  for (char quote : {'"', '\''}) {
    const std::string marker = std::string("location=") + quote;
    const std::size_t at = FindNoCase(packed, marker);
    if (at == npos) continue;
    const std::size_t from = at + marker.size();
    const std::size_t close = packed.find(quote, from);
    // An unclosed quote gives "" without trying the other quote.
    if (close == npos) return "";
    return packed.substr(from, close - from);
  }
  return "";
}

}  // namespace

std::string CutToBody(std::string_view text) {
  const std::size_t body = FindNoCase(text, "<body");
  if (body == npos) return std::string(text);
  // A marker that is not found gives npos, the largest value, so it never wins the minimum. A
  // "<div" before "<body" makes the cut start there.
  const std::size_t from = std::min({body, FindNoCase(text, "<div"), FindNoCase(text, "<table")});
  return std::string(text.substr(from));
}

std::string BaseHref(std::string_view text, std::string_view pageUrl) {
  // Tries each <base> in turn until one has a href that is not blank.
  for (std::size_t at = FindTag(text, "base"); at != npos; at = FindTag(text, "base", at + 1)) {
    const std::string href = AttributeValue(TagAttributes(TagAt(text, at)), "href");
    if (!Trim(href).empty()) return PageAddress(href, pageUrl);
  }
  return "";
}

std::optional<SourcePage> FetchSourcePage(const std::string& url) {
  std::string first;
  try {
    // Any failure leaves an empty first answer, so FetchSourcePageFrom goes straight to its
    // fallback requests.
    first = XmlHttpGetBytes(url);
  } catch (...) {
    first.clear();
  }
  return FetchSourcePageFrom(url, first);
}

std::optional<SourcePage> FetchSourcePageFrom(const std::string& url, std::string_view firstAnswer) {
  // finalUrl and linkBase both start as the address asked for.
  SourcePage page{"", url, url, std::nullopt};
  std::string text = Utf8OrRaw(firstAnswer);
  // Answers of 500 to 1499 bytes without "location=" are kept as they are; shorter ones are
  // cleared and fetched again.
  if (!text.empty() && text.size() < 1500) {
    if (ContainsNoCase(text, "location=")) {
      const std::string value = RedirectTarget(text);
      if (value.empty()) return std::nullopt;
      const std::string target = PageAddress(value, url);
      try {
        text = Utf8OrRaw(XmlHttpGetBytes(target));
      } catch (...) {
        return std::nullopt;
      }
      // An empty redirect answer leaves finalUrl unchanged, and the fallback below then asks the
      // original address.
      if (!text.empty()) page.finalUrl = target;
    } else if (text.size() < 500) {
      text.clear();
    }
  }
  if (text.empty()) {
    try {
      // The socket client's lines are joined with CR LF to match what the XML-HTTP client
      // delivers.
      text = Utf8OrRaw(JoinLinesCrLf(SocketHttpGet(url, 5000, true, true)));
    } catch (...) {
      try {
        text = Utf8OrRaw(XmlHttpGetBytes(url));
      } catch (...) {
        return std::nullopt;
      }
    }
  }
  // The base is read against the address the redirect led to.
  const std::string base = BaseHref(text, page.finalUrl);
  if (!base.empty()) page.linkBase = base;
  page.stated = StatedPublicationTime(text);
  page.body = CutToBody(text);
  return page;
}
