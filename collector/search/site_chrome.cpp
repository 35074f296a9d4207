#include "collector/search/site_chrome.h"

#include <algorithm>
#include <string>

namespace {

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsChromeTag(const std::string& tag) { return tag == "nav" || tag == "header" || tag == "footer"; }

bool IsChromeWord(const std::string& word) {
  static const char* const words[] = {"nav",       "navbar",  "navigation", "menu",     "header", "footer",
                                      "foot",      "topbar",  "breadcrumb", "crumb",    "crumbs", "copyright",
                                      "sitemap",   "tag",     "tags",       "keywords"};
  return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return word == w; });
}

// The value of attribute `name` in the start tag text (between "<" and ">"), "" when absent.
std::string Attribute(std::string_view tag, std::string_view name) {
  for (std::size_t at = 0; (at = tag.find(name, at)) != std::string_view::npos; at += name.size()) {
    if (at == 0 || IsAlnum(tag[at - 1]) || tag[at - 1] == '-') continue;
    std::size_t p = at + name.size();
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (p >= tag.size()) return {};
    const char quote = tag[p];
    if (quote == '"' || quote == '\'') {
      const std::size_t close = tag.find(quote, p + 1);
      return std::string(tag.substr(p + 1, close == std::string_view::npos ? std::string_view::npos : close - p - 1));
    }
    std::size_t e = p;
    while (e < tag.size() && tag[e] != ' ' && tag[e] != '>') ++e;
    return std::string(tag.substr(p, e - p));
  }
  return {};
}

bool HasChromeWord(const std::string& value) {
  std::string word;
  for (std::size_t i = 0; i <= value.size(); ++i) {
    if (i < value.size() && IsAlnum(value[i])) {
      word += Lower(value[i]);
      continue;
    }
    if (IsChromeWord(word)) return true;
    word.clear();
  }
  return false;
}

// The lower-case page, for finding tags without regard to case.
std::string LowerAscii(std::string_view page) {
  std::string out(page);
  for (char& c : out) c = Lower(c);
  return out;
}

// Just past the end tag that closes the element `tag` whose start tag ends at `from`;
// npos when there is none.
std::size_t MatchingEnd(const std::string& lower, const std::string& tag, std::size_t from) {
  const std::string open = "<" + tag, close = "</" + tag;
  int depth = 1;
  for (std::size_t at = from; (at = lower.find('<', at)) != std::string::npos; ++at) {
    const bool closing = lower.compare(at, close.size(), close) == 0;
    const bool opening = !closing && lower.compare(at, open.size(), open) == 0;
    if (!closing && !opening) continue;
    const std::size_t after = at + (closing ? close.size() : open.size());
    if (after < lower.size() && IsAlnum(lower[after])) continue;   // <navbar> is no <nav>
    if (opening) {
      ++depth;
      continue;
    }
    if (--depth == 0) {
      const std::size_t gt = lower.find('>', after);
      return gt == std::string::npos ? lower.size() : gt + 1;
    }
  }
  return std::string::npos;
}

}  // namespace

std::vector<ByteRange> SiteChrome(std::string_view page) {
  const std::string lower = LowerAscii(page);
  std::vector<ByteRange> ranges;
  std::size_t skipUntil = 0;
  for (std::size_t at = lower.find('<'); at != std::string::npos; at = lower.find('<', at + 1)) {
    if (at < skipUntil) continue;
    std::size_t p = at + 1;
    std::string tag;
    while (p < lower.size() && IsAlnum(lower[p])) tag += lower[p++];
    if (tag.empty()) continue;   // an end tag, a comment, a declaration
    const std::size_t gt = lower.find('>', p);
    if (gt == std::string::npos) break;
    if (lower[gt - 1] == '/') continue;   // <div ... />
    const std::string_view inside = std::string_view(lower).substr(p, gt - p);
    if (!IsChromeTag(tag) && !HasChromeWord(Attribute(inside, "class")) && !HasChromeWord(Attribute(inside, "id")))
      continue;
    const std::size_t end = MatchingEnd(lower, tag, gt + 1);
    // an element holding most of the page wraps the content too ("page has-header"): its
    // inner parts are looked at instead
    if (end == std::string::npos || (end - at) * 2 > lower.size()) continue;
    ranges.push_back({at, end});
    skipUntil = end;
  }
  return ranges;
}

bool InsideAny(const std::vector<ByteRange>& ranges, std::size_t at) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), at,
                             [](std::size_t v, const ByteRange& r) { return v < r.begin; });
  if (it == ranges.begin()) return false;
  --it;
  return at >= it->begin && at < it->end;
}
