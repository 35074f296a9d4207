#include "client/pages/title_fit.h"

#include "common/text/byte_text.h"
#include "common/text/markup.h"

#include <algorithm>

namespace {
constexpr int kTitleWidth = 25;
constexpr char kEllipsis[] = "\xA1\xAD";  // "…" in GBK

int CountNoCase(std::string_view text, std::string_view needle) {
  int n = 0;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    bool same = true;
    for (std::size_t j = 0; j < needle.size() && same; ++j) {
      char a = text[i + j], b = needle[j];
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
      same = a == b;
    }
    if (same) ++n;
  }
  return n;
}
}  // namespace

std::string FitTitle(std::string_view title, int reservedWidth) {
  std::string prefix;
  prefix.reserve(title.size() + 5);
  int opens = 0, closes = 0, printable = 0;
  std::size_t charEnd = 0;  // where the character holding the byte just taken ends
  std::size_t i = 0;
  bool cut = false;
  while (i < title.size()) {
    if (i >= charEnd) charEnd = i + bytetext::CharLength(title, i);
    const unsigned char c = static_cast<unsigned char>(title[i]);
    prefix.push_back(static_cast<char>(c));
    ++i;
    if (c == '<') ++opens;
    if (c == '>') ++closes;
    if (c >= 33) ++printable;
    // The width never exceeds half the printable bytes taken, so the exact width is
    // needed only once that bound passes the limit.
    if (opens == closes && printable / 2 + reservedWidth > kTitleWidth &&
        DisplayWidth(prefix) + reservedWidth > kTitleWidth) {
      cut = true;
      break;
    }
  }
  // A cut never leaves part of a character.
  const std::size_t taken = cut ? std::max(i, charEnd) : i;
  if (cut) prefix.append(title.substr(i, taken - i));
  if (CountNoCase(prefix, "<em>") > CountNoCase(prefix, "</em>")) prefix += "</em>";
  // A title cut short says so, unless only closing tags were left out.
  if (cut && taken < title.size() && printable > 0) {
    std::string_view rest = title.substr(taken);
    bool onlyTags = true;
    for (std::size_t j = 0, depth = 0; j < rest.size() && onlyTags; ++j) {
      if (rest[j] == '<') ++depth;
      else if (rest[j] == '>' && depth > 0) --depth;
      else if (depth == 0 && static_cast<unsigned char>(rest[j]) > 32) onlyTags = false;
    }
    if (!onlyTags) prefix += kEllipsis;
  }
  return prefix;
}
