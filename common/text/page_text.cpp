/*
 * Small byte-string steps for taking result pages apart: trimming, cutting off a prefix, exact
 * search, replacing, and taking a leading piece. Positions use PosExact's 1-based convention, with
 * 0 for not found, and DeleteBefore relies on it when it turns a position into a count of bytes to
 * erase.
 */
#include "common/text/page_text.h"

#include "common/text/byte_text.h"
#include "common/text/markup.h"

std::string Trim(std::string_view text) {
  std::size_t a = 0, b = text.size();
  while (a < b && static_cast<unsigned char>(text[a]) <= 32) ++a;
  while (b > a && static_cast<unsigned char>(text[b - 1]) <= 32) --b;
  return std::string(text.substr(a, b - a));
}

void DeleteUpTo(std::string& text, long n) {
  if (n <= 0) return;
  // A count past the end is clamped, so DeleteUpTo(s, 99) on a 5-byte text empties it.
  text.erase(0, std::min<std::size_t>(static_cast<std::size_t>(n), text.size()));
}

int PosExact(std::string_view needle, std::string_view text) {
  if (needle.empty()) return 0;
  std::size_t p = text.find(needle);
  // "abc" in "xxabc" is found at offset 2 and reported as 3.
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

void DeleteBefore(std::string& text, std::string_view marker) {
  int p = PosExact(marker, text);
  // p is 1-based, so p-1 bytes go and the marker itself is kept: marker at 3 erases 2 bytes.
  if (p > 0) text.erase(0, static_cast<std::size_t>(p - 1));
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  std::size_t start = 0;
  // The search resumes after the matched text, so inserted text is never searched again and
  // matches do not overlap: ReplaceAll("aaa", "aa", "b") gives "ba".
  for (std::size_t p; (p = text.find(from, start)) != std::string_view::npos; start = p + from.size()) {
    out.append(text.substr(start, p - start));
    out.append(to);
  }
  out.append(text.substr(start));
  return out;
}

std::string ReplaceAllNoCase(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  // Byte by byte, as PosNoCase searches; the search goes on after each replacement.
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 0; i + from.size() <= text.size();) {
    if (bytetext::MatchesNoCaseAt(from, text, i)) {
      out.append(text.substr(start, i - start));
      out.append(to);
      i += from.size();
      start = i;
    } else {
      ++i;
    }
  }
  out.append(text.substr(start));
  return out;
}

std::string ReplaceFirst(std::string_view text, std::string_view from, std::string_view to) {
  std::size_t p = from.empty() ? std::string_view::npos : text.find(from);
  if (p == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, p));
  out.append(to);
  out.append(text.substr(p + from.size()));
  return out;
}

bool Contains(std::string_view text, std::string_view needle) {
  return !needle.empty() && text.find(needle) != std::string_view::npos;
}

bool BeginsWithHttp(std::string_view url) { return url.substr(0, 4) == "http"; }

std::string FirstBytes(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, bytetext::OutsideFourByte(text, n)));
}

std::string DropTrailingQuote(std::string_view text) {
  if (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return std::string(text);
}
