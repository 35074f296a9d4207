/*
 * Reads anchors and addresses on crawled pages. UnfetchableScheme judges an address by its scheme.
 * ResolveHref takes the href value out of the raw anchor text, rejects unwanted values (partly
 * through UnfetchableScheme) and resolves the rest with PageAddress. DomainKey shortens a host to
 * the domain a crawl stays inside, and IsPageLink guesses from the address's end whether it is a
 * page.
 */
#include "collector/crawl/crawl_addresses.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "collector/crawl/crawl_text.h"
#include "common/text/html_entities.h"

using namespace crawl;

namespace {

bool IsInteger(std::string_view text) {
  // Accepts at most 10 bytes: an optional sign, then digits, with a value of at most 2147483647.
  // So "3000000000" fails and "-5" passes.
  if (text.empty() || text.size() > 10) return false;
  std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return std::atoll(std::string(text).c_str()) <= 2147483647LL;
}

bool IsSchemeByte(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  // A scheme's first byte must be a letter; later bytes may also be digits, '+', '-' or '.'.
  return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

}  // namespace

bool UnfetchableScheme(std::string_view written) {
  const std::string value = Trim(DecodeHtmlEntities(written));
  // A scheme ends at the first ':' and comes before any '/', '?' or '#'.
  const std::size_t colon = value.find_first_of(":/?#");
  // A '/', '?' or '#' before any ':' makes the address relative: "a/b:c" finds '/' first, so it
  // has no scheme. ":x" has an empty scheme, so it is false too.
  if (colon == std::string::npos || colon == 0 || value[colon] != ':') return false;
  for (std::size_t i = 0; i < colon; ++i)
    if (!IsSchemeByte(value[i], i == 0)) return false;
  const std::string scheme = Lower(value.substr(0, colon));
  // The scheme is compared in lower case, so "HTTP:" counts as fetchable.
  return scheme != "http" && scheme != "https";
}

std::string ResolveHref(std::string_view anchor, std::string_view pageUrl) {
  std::string text(anchor);
  // Only these four spellings are packed, and only their first occurrence.
  for (std::string_view spaced : {"href  =", "href =", "href=  ", "href= "})
    text = ReplaceFirst(text, spaced, "href=");
  const std::size_t at = FindNoCase(text, "href=");
  if (at != std::string::npos) text.erase(0, at);
  // Turning '>' into blanks lets the tag's end stop the value, just as a blank does.
  for (char& c : text)
    if (c == '>') c = ' ';

  std::string value;
  const std::size_t exact = text.find("href=");
  if (exact != std::string::npos) {
    const std::size_t from = exact + 5;
    const std::size_t blank = text.find(' ', from);
    // The value runs from after "href=" to the next blank, or to the end of the text.
    value = text.substr(from, blank == std::string::npos ? std::string::npos : blank - from);
  }
  // Quotes are removed wherever they appear in the value.
  value = RemoveBytes(Trim(value), "\"'");

  // The tests look at the value as the browser reads it, so "&#35;" is a "#" too.
  const std::string decoded = Trim(DecodeHtmlEntities(value));
  // The tests use the decoded text, but the value passed to PageAddress stays undecoded.
  if (decoded.empty() || ContainsNoCase(decoded, "javascript") || ContainsNoCase(decoded, "mailto:") || decoded == "#" ||
      UnfetchableScheme(decoded))
    return "";
  value = PageAddress(value, pageUrl);
  // Addresses shorter than 3 bytes are dropped.
  return value.size() < 3 ? "" : value;
}

std::string DomainKey(std::string_view website) {
  std::string t = WithoutScheme(website);
  const std::size_t slash = t.find('/');
  if (slash != std::string::npos) t.erase(slash);
  if (std::count(t.begin(), t.end(), '.') >= 2) {
    const std::size_t dot = t.find('.');
    if (!IsInteger(std::string_view(t).substr(0, dot))) t.erase(0, dot + 1);
  }
  return t;
}

bool IsPageLink(std::string_view url) {
  const std::string low = Lower(Trim(url));
  if (low.find("video.") != std::string::npos) return false;
  // Only the last 5 bytes are tested, so "rrent" stands for ".torrent" and ".php" must sit within
  // the end.
  const std::string tail = low.size() > 5 ? low.substr(low.size() - 5) : low;
  const auto has = [&](std::string_view s) { return tail.find(s) != std::string::npos; };
  // A page ending wins over the file list that follows.
  if (tail == ".html" || tail == "shtml" || has(".htm") || has(".asp") || has(".php") || has(".aspx")) return true;
  static constexpr std::array<std::string_view, 59> kFiles = {
      ".exe", ".rar", ".xls", ".doc", ".zip", ".pdf", ".jpg", ".png", ".ppt", ".bmp", ".iso", ".rmb",
      ".rvmb", ".avi", ".mp3", ".chm", ".mp4", ".mkv", ".rm", ".psd", ".swf", ".vob", ".7z", ".cdr",
      ".asf", ".mpeg", ".mpg", ".mpga", ".ra", ".tar", ".wma", ".wmv", ".wmp", ".wov", ".3gp", ".mdf",
      "rrent", ".jar", ".msi", ".arj", ".bin", ".dll", ".hqx", ".sit", ".flv", ".dat", ".bat", ".wav",
      ".ape", ".aac", ".ts", ".ttf", ".xv", ".apk", ".sis", ".gif", ".cab", ".bak", ".ipa"};
  for (std::string_view ext : kFiles)
    if (has(ext)) return false;
  return true;
}
