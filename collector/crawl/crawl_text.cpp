/*
 * Provides ASCII-only case folding and case-insensitive search helpers built on PosNoCaseFrom.
 */
#include "collector/crawl/crawl_text.h"

#include "common/text/markup.h"

namespace crawl {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from) {
  // A start at or past the end returns npos without searching.
  if (from >= text.size()) return std::string_view::npos;
  // PosNoCaseFrom works in 1-based positions and returns 0 when nothing is found. For example,
  // from 0 is passed as 1, and a result of 5 becomes index 4.
  const int p = PosNoCaseFrom(needle, text, static_cast<int>(from) + 1);
  return p > 0 ? static_cast<std::size_t>(p - 1) : std::string_view::npos;
}

bool ContainsNoCase(std::string_view text, std::string_view needle) {
  return FindNoCase(text, needle) != std::string_view::npos;
}

std::string RemoveBytes(std::string_view text, std::string_view bytes) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (bytes.find(c) == std::string_view::npos) out += c;
  return out;
}

}  // namespace crawl
