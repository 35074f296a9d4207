#include "common/text/page_address.h"

#include <algorithm>

#include "common/text/byte_text.h"
#include "common/text/html_entities.h"
#include "common/text/markup.h"

namespace {

constexpr auto npos = std::string::npos;

// 0-based index of the first case-insensitive occurrence, or npos.
std::size_t FindNoCase(std::string_view text, std::string_view needle) {
  const int at = PosNoCaseFrom(needle, text, 1);
  return at > 0 ? static_cast<std::size_t>(at - 1) : npos;
}

std::string Trimmed(std::string_view text) { return std::string(bytetext::TrimBlanks(text)); }

struct SchemeSplit {
  std::string scheme;  // "http://" or "https://"
  std::string rest;    // the address without the first occurrence of its scheme
};

// Takes out the first "http://" or "https://" (whichever comes first, any case);
// an address with neither is taken as http with nothing removed.
SchemeSplit SplitScheme(std::string_view url) {
  const std::size_t plain = FindNoCase(url, "http://");
  const std::size_t secure = FindNoCase(url, "https://");
  if (secure != npos && (plain == npos || secure < plain)) {
    std::string rest(url.substr(0, secure));
    rest += url.substr(secure + 8);
    return {"https://", rest};
  }
  if (plain != npos) {
    std::string rest(url.substr(0, plain));
    rest += url.substr(plain + 7);
    return {"http://", rest};
  }
  return {"http://", std::string(url)};
}

// "//host/path" with the page's scheme; a bare host gets its root "/".
std::string WithPageScheme(std::string_view schemeRelative, std::string_view pageUrl) {
  std::string out = bytetext::StartsNoCase(bytetext::TrimBlanks(pageUrl), "https://") ? "https:" : "http:";
  out += schemeRelative;
  const std::size_t hostEnd = out.find_first_of("/?#", out.find("//") + 2);
  if (hostEnd == npos) out += '/';
  else if (out[hostEnd] != '/') out.insert(hostEnd, "/");
  return out;
}

}  // namespace

std::string WithoutScheme(std::string_view url) { return SplitScheme(url).rest; }

bool IsAbsoluteUrl(std::string_view url) {
  return bytetext::StartsNoCase(url, "http://") || bytetext::StartsNoCase(url, "https://");
}

std::string PageAddress(std::string_view written, std::string_view pageUrl, RelativeAddress relative) {
  const std::string value = Trimmed(DecodeHtmlEntities(written));
  if (value.starts_with("//")) return WithPageScheme(value, pageUrl);
  if (value.empty() || IsAbsoluteUrl(value) || relative == RelativeAddress::KeepAsWritten) return value;
  return ResolveRelative(BaseDirectory(pageUrl), value);
}

std::string ResolveRelative(std::string_view baseIn, std::string_view relIn) {
  std::string base = Trimmed(baseIn);
  std::string rel = Trimmed(relIn);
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
  const SchemeSplit s = SplitScheme(bytetext::TrimBlanks(url));
  const std::string& t = s.rest;
  const std::size_t last = t.rfind('/');
  if (last == npos || last + 1 < 4) return s.scheme + t + "/";
  if (t.back() == '/') return s.scheme + t;
  const std::string_view after = std::string_view(t).substr(last + 1);
  if (after.find_first_of(".?") != std::string_view::npos) return s.scheme + t.substr(0, last + 1);
  return s.scheme + t + "/";
}

std::string SiteRoot(std::string_view url) {
  const SchemeSplit s = SplitScheme(url);
  const std::size_t first = s.rest.find('/');
  if (first == npos) return std::string(url) + "/";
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
