#pragma once
// Small byte-level tools shared by the markup and date helpers. Texts are GBK:
// a byte of 128 or more starts a two-byte character. A four-byte character of
// GB18030 is two such pairs whose second bytes are figures: a walk by pairs steps
// over it, and the cuts below keep it whole.
#include <functional>
#include <string>
#include <string_view>

#include "common/core/gbk.h"

namespace bytetext {

inline bool IsLead(char c) { return static_cast<unsigned char>(c) >= 0x80; }

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The text with its ASCII letters in lower case; every other byte as it is.
inline std::string LowerAsciiText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// True when `text` begins with `lowerPrefix` (written in lower case), the text's ASCII letters folded.
inline bool StartsNoCase(std::string_view text, std::string_view lowerPrefix) {
  return text.size() >= lowerPrefix.size() && LowerAsciiText(text.substr(0, lowerPrefix.size())) == lowerPrefix;
}

// Bytes of the character starting at `i` (4 for a four-byte character, 2 for a lead
// byte with a byte after it).
inline size_t CharLength(std::string_view text, size_t i) {
  if (!IsLead(text[i]) || i + 1 >= text.size()) return 1;
  return IsFourByteForm(text.substr(i)) ? 4 : 2;
}

// The largest position at or before `at` that is not inside a four-byte character
// (`at` itself when it lies past the end or between two characters).
inline size_t OutsideFourByte(std::string_view text, size_t at) {
  if (at == 0 || at >= text.size()) return at;
  // Only a figure after a lead byte, or a lead byte after such a pair, can be inside one.
  const auto lead = [&](size_t k) { return static_cast<unsigned char>(text[k]) >= 0x81 && static_cast<unsigned char>(text[k]) != 0xFF; };
  const auto figure = [&](size_t k) { return text[k] >= '0' && text[k] <= '9'; };
  if (!(figure(at) && lead(at - 1)) && !(at >= 2 && lead(at) && figure(at - 1) && lead(at - 2))) return at;
  size_t i = 0;
  while (i < at && i < text.size()) {
    const size_t n = CharLength(text, i);
    if (n == 4 && i + n > at) return i;
    i += n;
  }
  return at;
}

// At most `limit` bytes of the text, never ending inside a character.
inline std::string CutWhole(std::string_view text, size_t limit) {
  size_t end = 0;
  while (end < text.size()) {
    const size_t next = end + CharLength(text, end);
    if (next > limit) break;
    end = next;
  }
  return std::string(text.substr(0, end));
}

// True when `needle` occurs at byte `i` of `text`, ASCII letters folded.
inline bool MatchesNoCaseAt(std::string_view needle, std::string_view text, size_t i) {
  if (i + needle.size() > text.size()) return false;
  for (size_t k = 0; k < needle.size(); ++k)
    if (LowerAscii(text[i + k]) != LowerAscii(needle[k])) return false;
  return true;
}

enum class Case { Exact, Ignore };

// Replaces every occurrence of `from` by `to`, scanning character by character from
// the start so that a match never begins on the second byte of a character; the
// replacement text is not searched again. An empty `from` changes nothing.
std::string ReplaceEvery(std::string_view text, std::string_view from, std::string_view to, Case mode);

// Repeatedly deletes the first span of the text that begins with `open` and runs
// through the first `close` at or after it, until one of them is missing or
// `maxSpans` spans are gone; `beforeEach` (when given) runs before each deletion.
// Both markers are searched without case, stepping over whole characters from the
// start of the text, as PosNoCaseFrom does. The result is the one a new search from
// the start after every deletion gives, found in one pass over the text.
std::string DeleteSpans(std::string_view text, std::string_view open, std::string_view close, long maxSpans,
                        const std::function<void()>& beforeEach = {});

// Removes bytes of 32 or less from both ends.
std::string_view TrimBlanks(std::string_view text);

// `count` bytes from the 1-based byte position `index`; nothing when count <= 0 or
// the position lies past the end; a position below 1 counts as 1.
std::string CopyBytes(std::string_view text, long index, long count);

}  // namespace bytetext
