#include "common/core/gbk.h"

#include <atomic>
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

// The GBK bytes of the characters of the Basic Multilingual Plane, each as iconv
// gives it for that character alone (GBK has no shift state, so a text converts to
// its characters' bytes one after another). A character is looked up in iconv the
// first time it is met and remembered, so that the store's thousands of titles per
// query need no iconv call. An entry is 0 while unknown; kToIconv for a character
// whose bytes stay with iconv (the surrogates, which are no characters, or whatever
// iconv would give other than one or two bytes); a value below 0x100 is one byte ('?'
// for a character GBK cannot hold, 0x80 for the euro sign), any other value a lead
// byte and a trail byte. Threads that meet a new character at once store the same value.
class BmpTable {
 public:
  static constexpr uint16_t kToIconv = 0xFFFF;  // 0xFF is no lead byte

  uint16_t Bytes(char32_t c) {
    uint16_t bytes = bytes_[c].load(std::memory_order_relaxed);
    if (bytes == 0) {
      bytes = Look(c);
      bytes_[c].store(bytes, std::memory_order_relaxed);
    }
    return bytes;
  }

 private:
  static uint16_t Look(char32_t c) {
    if (c < 0x80 || (c >= 0xD800 && c <= 0xDFFF)) return kToIconv;
    char utf8[3];
    size_t n = 0;
    if (c < 0x800) {
      utf8[n++] = static_cast<char>(0xC0 | c >> 6);
    } else {
      utf8[n++] = static_cast<char>(0xE0 | c >> 12);
      utf8[n++] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    }
    utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
    // The call Utf8ToGbk makes without the table.
    const auto out = IconvConvert("GBK", "UTF-8", std::string_view(utf8, n), "?", "?", Utf8SequenceLength);
    if (!out) return kToIconv;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>((*out)[i]); };
    if (out->size() == 1 && byte(0) != 0) return byte(0);
    if (out->size() == 2 && byte(0) >= 0x81 && byte(0) != 0xFF) return static_cast<uint16_t>(byte(0) << 8 | byte(1));
    return kToIconv;
  }

  std::atomic<uint16_t> bytes_[0x10000] = {};
};

BmpTable& Bmp() {
  static BmpTable table;
  return table;
}

// The table's conversion of well-formed UTF-8 of the Basic Multilingual Plane; false
// (and `out` unfinished) at the first sequence it leaves to iconv: a malformed or
// cut-off one, a character beyond the plane, or one the table has no bytes for.
bool Utf8ToGbkByTable(std::string_view utf8, std::string& out) {
  BmpTable& table = Bmp();
  // A character never takes more bytes in GBK than in UTF-8.
  out.resize(utf8.size());
  char* to = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      *to++ = static_cast<char>(c);
      ++p;
      continue;
    }
    char32_t code;
    if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      code = (c & 0x1F) << 6 | (p[1] & 0x3F);
      p += 2;
    } else if (c >= 0xE0 && c <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      code = (c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
      if (code < 0x800) return false;  // over-long
      p += 3;
    } else {
      return false;
    }
    const uint16_t bytes = table.Bytes(code);
    if (bytes == BmpTable::kToIconv) return false;
    if (bytes >= 0x100) *to++ = static_cast<char>(bytes >> 8);
    *to++ = static_cast<char>(bytes & 0xFF);
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return true;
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
  std::string out;
  Utf8ToGbk(utf8, out);
  return out;
}

void Utf8ToGbk(std::string_view utf8, std::string& out) {
  if (!HasHighByte(utf8)) {
    out.assign(utf8);
    return;
  }
  if (Utf8ToGbkByTable(utf8, out)) return;
  out = IconvConvert("GBK", "UTF-8", utf8, "?", "?", Utf8SequenceLength).value_or(std::string(utf8));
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
