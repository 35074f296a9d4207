/*
 * Turns an href from a feed or page into an absolute address, or into "" when it cannot be
 * resolved.
 */
#include "collector/feeds/feed_links.h"

#include "collector/crawl/crawl_addresses.h"
#include "common/text/byte_text.h"

namespace {

std::string Trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return std::string(s);
}

// True when the text begins with a scheme of its own ("mailto:", "tag:", "data:").
bool HasOtherScheme(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+' || s[i] == '-' || s[i] == '.'))
    ++i;
  // The scheme must start with a letter and end at ':'. So "a:b" counts, while "1a:b", ":x" and
  // "x/y:z" do not.
  return i > 0 && i < s.size() && s[i] == ':' && std::isalpha(static_cast<unsigned char>(s[0]));
}

}  // namespace

std::string ResolveFeedLink(std::string_view base, std::string_view href) {
  const std::string h = Trimmed(href);
  if (h.empty()) return {};
  if (IsAbsoluteUrl(h)) return h;
  const std::string b = Trimmed(base);
  // A scheme-relative link takes "https:" only when the base starts with it, and "http:"
  // otherwise, even when the base is empty.
  if (h.starts_with("//")) return (bytetext::StartsNoCase(b, "https:") ? "https:" : "http:") + h;
  if (HasOtherScheme(h)) return {};
  if (!IsAbsoluteUrl(b)) return {};
  // A fragment-only href replaces any fragment already on the base.
  if (h.front() == '#') return b.substr(0, b.find('#')) + h;
  return ResolveRelative(BaseDirectory(b), h);
}
