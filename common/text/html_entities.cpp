#include "common/text/html_entities.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/core/gbk.h"

namespace {

struct NamedReference {
  std::string_view name;
  char32_t code;
};

// The character references of HTML 4 and the punctuation names HTML adds, sorted
// by name (byte order) for the binary search.
constexpr NamedReference kNamed[] = {
#include "common/text/html_entity_names.inc"
};

constexpr std::size_t kLongestName = 32;

// The code points that the windows-1252 bytes 0x80-0x9F stand for: a numeric
// reference to one of these bytes names the character, as browsers read it.
constexpr std::array<char32_t, 32> kWindows1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const NamedReference* FindNamed(std::string_view name) {
  const auto* end = std::end(kNamed);
  const auto* it = std::lower_bound(std::begin(kNamed), end, name,
                                    [](const NamedReference& r, std::string_view n) { return r.name < n; });
  return it != end && it->name == name ? it : nullptr;
}

bool IsBareLegacyName(std::string_view name) {
  return name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "nbsp";
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Appends the programs' form of one character (GB18030: every character has one). A
// reference to no character (NUL, a surrogate, beyond U+10FFFF) becomes '?', as every
// byte that is no character does.
void AppendCharacter(std::string& out, char32_t c) {
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    out += '?';
    return;
  }
  if (c >= 0x80 && c <= 0x9F) c = kWindows1252[c - 0x80];
  if (c == 0xA0 || (c >= 0x2002 && c <= 0x200A) || c == 0x202F || c == 0x205F) c = ' ';
  if (c == 0xAD || (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF) return;
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  std::string utf8;
  AppendUtf8(utf8, c);
  out += Utf8ToGbk(utf8);
}

// A numeric reference at text[at] ("&#..."); the bytes it takes, or 0 when it is none.
std::size_t DecodeNumeric(std::string_view text, std::size_t at, std::string& out) {
  std::size_t i = at + 2;
  const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
  if (hex) ++i;
  const std::size_t digitsFrom = i;
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const int d = hex ? HexValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (d < 0) break;
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    if (value > 0x10FFFF) value = 0x110000;  // stays beyond Unicode: no character
  }
  if (i == digitsFrom) return 0;
  if (i < text.size() && text[i] == ';') ++i;
  AppendCharacter(out, value);
  return i - at;
}

// A named reference at text[at]; the bytes it takes, or 0 when it is none.
std::size_t DecodeNamed(std::string_view text, std::size_t at, std::string& out) {
  std::size_t i = at + 1;
  while (i < text.size() && i - at - 1 < kLongestName && IsAsciiAlnum(text[i])) ++i;
  const std::string_view name = text.substr(at + 1, i - at - 1);
  if (name.empty()) return 0;
  if (i < text.size() && text[i] == ';') {
    if (const NamedReference* r = FindNamed(name)) {
      AppendCharacter(out, r->code);
      return i + 1 - at;
    }
    return 0;
  }
  if (IsBareLegacyName(name) && !(i < text.size() && text[i] == '=')) {
    AppendCharacter(out, FindNamed(name)->code);
    return i - at;
  }
  return 0;
}

}  // namespace

std::string DecodeHtmlEntities(std::string_view text) {
  std::size_t amp = text.find('&');
  if (amp == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, amp));
  out.reserve(text.size());
  // '&', '#' and ';' never occur as the second byte of a GBK character, so the
  // references can be found byte by byte.
  while (amp != std::string_view::npos) {
    const bool numeric = amp + 1 < text.size() && text[amp + 1] == '#';
    const std::size_t taken = numeric ? DecodeNumeric(text, amp, out) : DecodeNamed(text, amp, out);
    std::size_t next = amp + taken;
    if (taken == 0) {
      out += '&';
      next = amp + 1;
    }
    amp = text.find('&', next);
    out += text.substr(next, amp == std::string_view::npos ? std::string_view::npos : amp - next);
  }
  return out;
}
