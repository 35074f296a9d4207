// Case-insensitive searches and cutting between markers.
#include <algorithm>

#include "common/text/byte_text.h"
#include "common/text/markup.h"

using namespace bytetext;

int PosNoCase(std::string_view needle, std::string_view text) {
  if (needle.empty() || needle.size() > text.size()) return 0;
  // Byte by byte: a match may begin on the second byte of a character.
  for (size_t i = 0; i + needle.size() <= text.size(); ++i)
    if (MatchesNoCaseAt(needle, text, i)) return static_cast<int>(i + 1);
  return 0;
}

int PosNoCaseFrom(std::string_view needle, std::string_view text, int start) {
  if (start < 1) start = 1;
  const size_t n = needle.size();
  if (n == 0 || n > text.size()) return 0;
  size_t i = static_cast<size_t>(start - 1);
  // Steps over whole characters counted from `start`, so a match begins only where
  // a character does. The last byte is compared first: it rules out most places.
  const char last = LowerAscii(needle[n - 1]);
  while (i + n <= text.size()) {
    if (LowerAscii(text[i + n - 1]) == last && MatchesNoCaseAt(needle, text, i)) return static_cast<int>(i + 1);
    i += IsLead(text[i]) ? 2 : 1;
  }
  return 0;
}

namespace {

std::string CopyBetween(std::string_view text, int a, size_t startLength, int b) {
  long from = a + static_cast<long>(startLength);
  std::string piece = CopyBytes(text, from, b - from);
  if (piece.empty()) return piece;
  // A marker that begins with a figure may be found inside a four-byte character (its
  // second and fourth bytes are figures): the piece leaves out the parts of one at its ends.
  size_t begin = static_cast<size_t>(std::max(from, 1L) - 1), end = begin + piece.size();
  const size_t before = OutsideFourByte(text, begin);
  if (before != begin) begin = before + 4;
  end = OutsideFourByte(text, end);
  if (begin == static_cast<size_t>(std::max(from, 1L) - 1) && end == begin + piece.size()) return piece;
  return end > begin ? std::string(text.substr(begin, end - begin)) : std::string();
}

}  // namespace

std::string CutBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker) {
  int a = PosNoCase(startMarker, text);
  if (a == 0) return {};
  // The end marker is searched from the beginning of the whole text.
  int b = PosNoCase(endMarker, text);
  return CopyBetween(text, a, startMarker.size(), b);
}

std::string CutBetweenFrom(std::string_view text, std::string_view startMarker, std::string_view endMarker) {
  if (PosNoCase(startMarker, text) == 0) return {};
  int a = PosNoCaseFrom(startMarker, text, 1);
  int b = PosNoCaseFrom(endMarker, text, 1);
  return CopyBetween(text, a, startMarker.size(), b);
}
