#include "collector/crawl/crawl_addresses.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "collector/crawl/crawl_text.h"

using namespace crawl;

namespace {

struct SchemeSplit {
  std::string scheme;  // "http://" or "https://"
  std::string rest;    // the address without the first occurrence of its scheme
};

// Takes out the first "http://" or "https://" (whichever comes first, any case);
// an address with neither is taken as http with nothing removed.
SchemeSplit SplitScheme(std::string_view url) {
  const std::size_t plain = FindNoCase(url, "http://");
  const std::size_t secure = FindNoCase(url, "https://");
  if (secure != std::string_view::npos && (plain == std::string_view::npos || secure < plain)) {
    std::string rest(url.substr(0, secure));
    rest += url.substr(secure + 8);
    return {"https://", rest};
  }
  if (plain != std::string_view::npos) {
    std::string rest(url.substr(0, plain));
    rest += url.substr(plain + 7);
    return {"http://", rest};
  }
  return {"http://", std::string(url)};
}

bool IsInteger(std::string_view text) {
  if (text.empty() || text.size() > 10) return false;
  std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return std::atoll(std::string(text).c_str()) <= 2147483647LL;
}

}  // namespace

bool IsAbsoluteUrl(std::string_view url) {
  return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

std::string ResolveHref(std::string_view anchor, std::string_view pageUrl) {
  std::string text(anchor);
  for (std::string_view spaced : {"href  =", "href =", "href=  ", "href= "})
    text = ReplaceFirst(text, spaced, "href=");
  const std::size_t at = FindNoCase(text, "href=");
  if (at != std::string::npos) text.erase(0, at);
  for (char& c : text)
    if (c == '>') c = ' ';

  std::string value;
  const std::size_t exact = text.find("href=");
  if (exact != std::string::npos) {
    const std::size_t from = exact + 5;
    const std::size_t blank = text.find(' ', from);
    value = text.substr(from, blank == std::string::npos ? std::string::npos : blank - from);
  }
  value = RemoveBytes(Trim(value), "\"'");

  if (value.empty() || ContainsNoCase(value, "javascript") || ContainsNoCase(value, "mailto:") || value == "#")
    return "";
  if (!IsAbsoluteUrl(value)) value = ResolveRelative(BaseDirectory(pageUrl), value);
  return value.size() < 3 ? "" : value;
}

std::string ResolveRelative(std::string_view baseIn, std::string_view relIn) {
  std::string base = Trim(baseIn);
  std::string rel = Trim(relIn);
  if (!rel.empty() && rel[0] == '/') return SiteRoot(base) + rel.substr(1);
  while (rel.starts_with("../")) {
    base = ParentDirectory(base);
    rel.erase(0, 3);
  }
  while (rel.starts_with("./")) rel.erase(0, 2);
  if (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
  return base + rel;
}

std::string BaseDirectory(std::string_view url) {
  const SchemeSplit s = SplitScheme(Trim(url));
  const std::string& t = s.rest;
  const std::size_t last = t.rfind('/');
  if (last == std::string::npos || last + 1 < 4) return s.scheme + t + "/";
  if (t.back() == '/') return s.scheme + t;
  const std::string_view after = std::string_view(t).substr(last + 1);
  if (after.find_first_of(".?") != std::string_view::npos) return s.scheme + t.substr(0, last + 1);
  return s.scheme + t + "/";
}

std::string SiteRoot(std::string_view url) {
  const SchemeSplit s = SplitScheme(url);
  const std::size_t first = s.rest.find('/');
  if (first == std::string::npos) return std::string(url) + "/";
  return s.scheme + s.rest.substr(0, first + 1);
}

std::string ParentDirectory(std::string_view url) {
  const SchemeSplit s = SplitScheme(url);
  std::string t = s.rest;
  if (std::count(t.begin(), t.end(), '/') < 2) return std::string(url);
  t.pop_back();
  while (!t.empty() && t.back() != '/') t.pop_back();
  return s.scheme + t;
}

std::string DomainKey(std::string_view website) {
  std::string t = SplitScheme(website).rest;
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
  const std::string tail = low.size() > 5 ? low.substr(low.size() - 5) : low;
  const auto has = [&](std::string_view s) { return tail.find(s) != std::string::npos; };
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
