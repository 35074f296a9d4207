#include "common/core/gbk.h"

#include <bitset>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "common/core/iconv_convert.h"

namespace {

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

size_t Utf8SequenceLength(std::string_view s) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  // Do not swallow following valid bytes when the sequence is truncated.
  for (size_t i = 1; i < n; ++i)
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return i;
  return n;
}

// Which lead/trail pairs are characters of the code page: those that convert to
// Unicode and back to the same two bytes. Built once, from iconv's own table.
class PairTable {
 public:
  PairTable() {
    std::string all;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        all += static_cast<char>(lead);
        all += static_cast<char>(trail);
        all += '\n';
      }
    // Each pair converts on its own line; a pair without a character becomes "\x01".
    const auto utf8 = IconvConvert("UTF-8", "GBK", all, "\x01", "", [](std::string_view) -> size_t { return 2; });
    if (!utf8) return;
    const auto back = IconvConvert("GBK", "UTF-8", *utf8, "\x01", "", [](std::string_view) -> size_t { return 1; });
    if (!back) return;
    size_t at = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        const size_t end = back->find('\n', at);
        if (end == std::string::npos) return;
        const std::string_view line(back->data() + at, end - at);
        valid_[Index(lead, trail)] = line.size() == 2 && static_cast<unsigned char>(line[0]) == lead &&
                                     static_cast<unsigned char>(line[1]) == trail;
        at = end + 1;
      }
  }
  bool Valid(unsigned char lead, unsigned char trail) const { return valid_[Index(lead, trail)]; }

 private:
  static size_t Index(unsigned lead, unsigned trail) { return (lead - 0x81) * 0xBF + (trail - 0x40); }
  std::bitset<0x7E * 0xBF> valid_;
};

const PairTable& Pairs() {
  static const PairTable table;
  return table;
}

bool HasHighByte(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

}  // namespace

size_t GbkCharLength(std::string_view rest) {
  if (rest.empty()) return 0;
  return rest.size() >= 2 && IsGbkLead(static_cast<unsigned char>(rest[0])) &&
                 IsGbkTrail(static_cast<unsigned char>(rest[1]))
             ? 2
             : 1;
}

std::string RepairGbk(std::string_view text) {
  bool clean = true;
  for (char c : text)
    if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) {
      clean = false;
      break;
    }
  if (clean) return std::string(text);
  const PairTable& pairs = Pairs();
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0) {
      out += '?';
      ++i;
    } else if (c <= 0x80) {  // ASCII, and 0x80 (the euro sign)
      out += static_cast<char>(c);
      ++i;
    } else if (GbkCharLength(text.substr(i)) == 2) {
      if (pairs.Valid(c, static_cast<unsigned char>(text[i + 1]))) {
        out.append(text.substr(i, 2));
      } else {
        out += '?';
      }
      i += 2;
    } else {  // a lone lead byte, or 0xFF
      out += '?';
      ++i;
    }
  }
  return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
  if (!HasHighByte(utf8)) return std::string(utf8);
  return IconvConvert("GBK", "UTF-8", utf8, "?", "?", Utf8SequenceLength).value_or(std::string(utf8));
}

std::string GbkToUtf8(std::string_view gbk) {
  if (!HasHighByte(gbk)) return std::string(gbk);
  // A lone lead byte at the very end is dropped; any other byte or pair that is no
  // character becomes '?'. A lead byte pairs only with a trail byte (0x40 and up), so
  // a quote, a blank or a figure after it always stays itself.
  std::string_view body = gbk;
  size_t i = 0, last = 0;
  while (i < body.size()) {
    last = i;
    i += GbkCharLength(body.substr(i));
  }
  if (IsGbkLead(static_cast<unsigned char>(body[last])) && last + 1 == body.size()) body.remove_suffix(1);
  return IconvConvert("UTF-8", "GBK", body, "?", "", GbkCharLength).value_or(std::string(body));
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if ((c >> 5) == 0x6) { n = 2; cp = c & 0x1F; }
    else if ((c >> 4) == 0xE) { n = 3; cp = c & 0x0F; }
    else if ((c >> 3) == 0x1E) { n = 4; cp = c & 0x07; }
    else return false;
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n;
  }
  return true;
}

std::string operator""_gbk(const char* utf8, std::size_t length) {
  static std::mutex mutex;
  static std::unordered_map<const char*, std::string> cache;
  std::lock_guard lock(mutex);
  auto it = cache.find(utf8);
  if (it == cache.end()) it = cache.emplace(utf8, Utf8ToGbk(std::string_view(utf8, length))).first;
  return it->second;
}
