#include "common/core/gbk.h"
#include "common/core/utf8_append.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "common/core/iconv_convert.h"

namespace {

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }
bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
// GB18030 gives the private-use characters of the Basic Multilingual Plane GBK's
// user-defined pairs, which are no characters here.
bool IsPlanePrivateUse(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// The code point of a text that is exactly one well-formed UTF-8 character, else 0.
char32_t OnlyCodePoint(std::string_view utf8) {
  if (utf8.empty() || !IsValidUtf8(utf8)) return 0;
  const auto b = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
  const size_t n = b(0) < 0x80 ? 1 : b(0) < 0xE0 ? 2 : b(0) < 0xF0 ? 3 : 4;
  if (n != utf8.size()) return 0;
  char32_t c = n == 1 ? b(0) : n == 2 ? b(0) & 0x1F : n == 3 ? b(0) & 0x0F : b(0) & 0x07;
  for (size_t i = 1; i < n; ++i) c = c << 6 | (b(i) & 0x3F);
  return c;
}

size_t Utf8SequenceLength(std::string_view s) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  // Do not swallow following valid bytes when the sequence is truncated.
  for (size_t i = 1; i < n; ++i)
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return i;
  return n;
}

// The lines of `text` (each ended by '\n').
std::vector<std::string_view> Lines(const std::string& text) {
  std::vector<std::string_view> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.emplace_back(text.data() + at, end - at);
  return lines;
}

// For each line of `all` (byte sequences of `width` bytes, one a line), the character
// GB18030 reads there when it is one of the Basic Multilingual Plane, no private-use
// character, one GBK lacks, and one GB18030 writes with exactly those bytes; else 0. So
// every sequence kept comes back from its character as it was.
std::vector<char32_t> WhatOnlyGb18030Holds(const std::string& all, size_t width) {
  const BadSequenceLength skip =
      width == 2 ? +[](std::string_view) -> size_t { return 2; } : +[](std::string_view) -> size_t { return 4; };
  std::vector<char32_t> codes;
  const auto utf8 = IconvConvert("UTF-8", "GB18030", all, "\x01", "", skip);
  if (!utf8) return codes;
  const auto back = IconvConvert("GB18030", "UTF-8", *utf8, "\x01", "", Utf8SequenceLength);
  const auto gbk = IconvConvert("GBK", "UTF-8", *utf8, "\x01", "", Utf8SequenceLength);
  if (!back || !gbk) return codes;
  const auto original = Lines(all), decoded = Lines(*utf8), written = Lines(*back), inGbk = Lines(*gbk);
  if (decoded.size() != original.size() || written.size() != original.size() || inGbk.size() != original.size())
    return codes;
  codes.resize(original.size());
  for (size_t i = 0; i < original.size(); ++i) {
    const char32_t c = OnlyCodePoint(decoded[i]);
    if (c >= 0x80 && c < 0x10000 && !IsSurrogate(c) && !IsPlanePrivateUse(c) && written[i] == original[i] &&
        inGbk[i] == "\x01")
      codes[i] = c;
  }
  return codes;
}

// Which lead/trail pairs are characters, and which: those that convert to Unicode and
// back to the same two bytes in GBK, and the pairs GBK lacks that GB18030 holds (the
// Pinyin letters A8BC and A8BF, CJK radicals of row FE). Built once, from iconv's tables.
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
    const auto inGbk = Lines(*utf8), backInGbk = Lines(*back);
    const std::vector<char32_t> onlyGb18030 = WhatOnlyGb18030Holds(all, 2);
    size_t i = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
      for (int trail = 0x40; trail <= 0xFE; ++trail, ++i) {
        if (trail == 0x7F) {
          --i;
          continue;
        }
        if (i >= inGbk.size() || i >= backInGbk.size()) return;
        const std::string_view line = backInGbk[i];
        const bool roundTrip = line.size() == 2 && static_cast<unsigned char>(line[0]) == lead &&
                               static_cast<unsigned char>(line[1]) == trail;
        if (roundTrip)
          code_[Index(lead, trail)] = OnlyCodePoint(inGbk[i]);
        else if (i < onlyGb18030.size())
          code_[Index(lead, trail)] = onlyGb18030[i];
      }
  }
  bool Valid(unsigned char lead, unsigned char trail) const { return Code(lead, trail) != 0; }
  // The character of the pair; 0 for none.
  char32_t Code(unsigned char lead, unsigned char trail) const { return code_[Index(lead, trail)]; }

 private:
  static size_t Index(unsigned lead, unsigned trail) { return (lead - 0x81) * 0xBF + (trail - 0x40); }
  std::vector<char32_t> code_ = std::vector<char32_t>(0x7E * 0xBF);
};

const PairTable& Pairs() {
  static const PairTable table;
  return table;
}

// Four-byte characters. Those of the Basic Multilingual Plane run from 81 30 81 30 to
// 84 31 A4 39 in the order of the characters GBK lacks, so which of them are characters
// is asked of iconv, once; those beyond the plane run from 90 30 81 30 (U+10000) to
// E3 32 9A 35 (U+10FFFF), one after another.
constexpr uint32_t kPlaneFourBytes = 39420;

uint32_t FourByteIndex(std::string_view s, unsigned first) {
  const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i])); };
  return (((b(0) - first) * 10 + (b(1) - '0')) * 126 + (b(2) - 0x81)) * 10 + (b(3) - '0');
}

std::string FourBytes(uint32_t index, unsigned first) {
  std::string s(4, '\0');
  s[3] = static_cast<char>('0' + index % 10);
  index /= 10;
  s[2] = static_cast<char>(0x81 + index % 126);
  index /= 126;
  s[1] = static_cast<char>('0' + index % 10);
  s[0] = static_cast<char>(first + index / 10);
  return s;
}

class PlaneFourByteTable {
 public:
  PlaneFourByteTable() {
    std::string all;
    all.reserve(kPlaneFourBytes * 5);
    for (uint32_t i = 0; i < kPlaneFourBytes; ++i) all += FourBytes(i, 0x81) + '\n';
    code_ = WhatOnlyGb18030Holds(all, 4);
  }
  // The character of the four bytes with this index; 0 for none.
  char32_t Code(uint32_t index) const { return index < code_.size() ? code_[index] : 0; }

 private:
  std::vector<char32_t> code_;
};

// The character of four bytes of the four-byte form; 0 for none.
char32_t FourByteCode(std::string_view s) {
  const unsigned char first = static_cast<unsigned char>(s[0]);
  if (first <= 0x84) {
    static const PlaneFourByteTable table;
    return table.Code(FourByteIndex(s, 0x81));
  }
  const uint32_t index = first >= 0x90 ? FourByteIndex(s, 0x90) : 0x10FFFF;
  return index <= 0x10FFFF - 0x10000 ? 0x10000 + index : 0;
}

bool ValidFourBytes(std::string_view s) { return FourByteCode(s) != 0; }

// One step of a walk over GB18030 text.
struct Step {
  enum Kind { Ascii, Nul, Euro, Char, Bad, CutOff } kind;
  size_t length;
  char32_t code = 0;  // the character, for Char
};

// The beginning of a four-byte character that the end of the text cut off.
bool IsCutFourBytes(std::string_view rest) {
  if (rest.size() > 3) return false;
  for (size_t i = 1; i < rest.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(rest[i]);
    if (i % 2 == 1 ? !(c >= '0' && c <= '9') : !IsGbkLead(c)) return false;
  }
  return true;
}

Step StepAt(std::string_view rest) {
  const unsigned char c = static_cast<unsigned char>(rest[0]);
  if (c == 0) return {Step::Nul, 1};
  if (c < 0x80) return {Step::Ascii, 1};
  if (c == 0x80) return {Step::Euro, 1};  // the euro sign
  if (c == 0xFF) return {Step::Bad, 1};
  if (IsFourByteForm(rest)) {
    const char32_t code = FourByteCode(rest);
    return {code != 0 ? Step::Char : Step::Bad, 4, code};
  }
  if (rest.size() >= 2 && IsGbkTrail(static_cast<unsigned char>(rest[1]))) {
    const char32_t code = Pairs().Code(c, static_cast<unsigned char>(rest[1]));
    return {code != 0 ? Step::Char : Step::Bad, 2, code};
  }
  if (IsCutFourBytes(rest)) return {Step::CutOff, rest.size()};
  return {Step::Bad, 1};  // a lone lead byte
}

// The bytes of the characters of the Basic Multilingual Plane, each as iconv gives it
// for that character alone (neither GBK nor GB18030 has a shift state, so a text
// converts to its characters' bytes one after another): GBK's bytes where GBK holds the
// character, else GB18030's. A character is looked up in iconv the first time it is
// met and remembered, so that the store's thousands of titles per query need no iconv
// call. An entry is 0 while unknown; a value below 0x100 is one byte ('?' for a
// character without bytes, 0x80 for the euro sign), below 0x10000 a lead byte and a
// trail byte, any other value four bytes. Threads that meet a new character at once
// store the same value.
class BmpTable {
 public:
  uint32_t Bytes(char32_t c) {
    uint32_t bytes = bytes_[c].load(std::memory_order_relaxed);
    if (bytes == 0) {
      bytes = Look(c);
      bytes_[c].store(bytes, std::memory_order_relaxed);
    }
    return bytes;
  }

 private:
  static uint32_t Look(char32_t c) {
    if (c < 0x80) return c;
    if (IsSurrogate(c)) return '?';
    std::string utf8;
    AppendUtf8(utf8, c);
    const auto byte = [](const std::string& s, size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i])); };
    const auto gbk = IconvConvert("GBK", "UTF-8", utf8, "?", "?", Utf8SequenceLength);
    if (gbk && gbk->size() == 1 && byte(*gbk, 0) != '?' && byte(*gbk, 0) != 0) return byte(*gbk, 0);
    if (gbk && gbk->size() == 2 && IsGbkLead(static_cast<unsigned char>((*gbk)[0]))) return byte(*gbk, 0) << 8 | byte(*gbk, 1);
    if (IsPlanePrivateUse(c)) return '?';
    const auto wide = IconvConvert("GB18030", "UTF-8", utf8, "?", "?", Utf8SequenceLength);
    if (!wide) return '?';
    if (wide->size() == 2 && IsGbkLead(static_cast<unsigned char>((*wide)[0])) &&
        IsGbkTrail(static_cast<unsigned char>((*wide)[1])) && Pairs().Valid(static_cast<unsigned char>((*wide)[0]), static_cast<unsigned char>((*wide)[1])))
      return byte(*wide, 0) << 8 | byte(*wide, 1);
    if (wide->size() == 4 && IsFourByteForm(*wide) && ValidFourBytes(*wide))
      return byte(*wide, 0) << 24 | byte(*wide, 1) << 16 | byte(*wide, 2) << 8 | byte(*wide, 3);
    return '?';
  }

  std::atomic<uint32_t> bytes_[0x10000] = {};
};

BmpTable& Bmp() {
  static BmpTable table;
  return table;
}

// The code point of the well-formed UTF-8 sequence of `n` bytes at `p`, or 0 when it is
// over-long, a surrogate or beyond U+10FFFF.
char32_t SequenceCodePoint(const unsigned char* p, size_t n) {
  char32_t c = n == 2 ? p[0] & 0x1F : n == 3 ? p[0] & 0x0F : p[0] & 0x07;
  for (size_t i = 1; i < n; ++i) c = c << 6 | (p[i] & 0x3F);
  if ((n == 2 && c < 0x80) || (n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || IsSurrogate(c))
    return 0;
  return c;
}

// The bytes of the UTF-8 sequence at `p`, which it passes: a character beyond the
// plane takes its four bytes; a malformed, cut-off or invalid sequence becomes one '?'
// and is passed as far as its continuation bytes go.
uint32_t SlowBytes(const unsigned char*& p, const unsigned char* end, BmpTable& table) {
  const size_t n = Utf8SequenceLength(std::string_view(reinterpret_cast<const char*>(p), end - p));
  const size_t whole = (*p >> 5) == 0x6 ? 2 : (*p >> 4) == 0xE ? 3 : (*p >> 3) == 0x1E ? 4 : 1;
  const char32_t c = n == whole && n > 1 ? SequenceCodePoint(p, n) : 0;
  p += n;
  if (c == 0) return '?';
  if (c < 0x10000) return table.Bytes(c);
  const std::string four = FourBytes(c - 0x10000, 0x90);
  return static_cast<uint32_t>(static_cast<unsigned char>(four[0])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(four[1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(four[2])) << 8 | static_cast<unsigned char>(four[3]);
}

bool HasHighByte(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

}  // namespace

size_t GbkCharLength(std::string_view rest) {
  if (rest.empty()) return 0;
  if (IsFourByteForm(rest)) return 4;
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
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const Step step = StepAt(text.substr(i));
    switch (step.kind) {
      case Step::Ascii:
      case Step::Euro:
      case Step::Char: out.append(text.substr(i, step.length)); break;
      case Step::Nul:
      case Step::Bad:
      case Step::CutOff: out += '?'; break;
    }
    i += step.length;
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
  BmpTable& table = Bmp();
  // Most characters take no more bytes than in UTF-8; the Latin letters and a few
  // others take four for their two, so the room grows when it runs short.
  out.resize(utf8.size() + 8);
  size_t to = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    if (*p < 0x80) {
      out[to++] = static_cast<char>(*p++);
      continue;
    }
    // Room for four bytes here and one for each byte after.
    if (to + 4 + static_cast<size_t>(end - p) > out.size()) out.resize(to + 2 * static_cast<size_t>(end - p) + 8);
    uint32_t bytes;
    char32_t code;
    // Two- and three-byte sequences of the plane, well formed: straight to the table.
    if (*p >= 0xC2 && *p <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      bytes = table.Bytes((*p & 0x1F) << 6 | (p[1] & 0x3F));
      p += 2;
    } else if (*p >= 0xE0 && *p <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 &&
               (code = (*p & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)) >= 0x800 && !IsSurrogate(code)) {
      bytes = table.Bytes(code);
      p += 3;
    } else {
      bytes = SlowBytes(p, end, table);
    }
    if (bytes >= 0x10000) {
      out[to++] = static_cast<char>(bytes >> 24);
      out[to++] = static_cast<char>(bytes >> 16 & 0xFF);
    }
    if (bytes >= 0x100) out[to++] = static_cast<char>(bytes >> 8 & 0xFF);
    out[to++] = static_cast<char>(bytes & 0xFF);
  }
  out.resize(to);
}

std::string GbkToUtf8(std::string_view gbk) {
  if (!HasHighByte(gbk)) return std::string(gbk);
  // A character cut off at the very end is dropped; anything else that is no character
  // becomes '?'. A lead byte pairs only with a trail byte (0x40 and up), or with a
  // figure in a four-byte character, so a quote or a blank after it always stays itself.
  std::string out;
  out.reserve(gbk.size() * 3 / 2 + 4);
  const PairTable& pairs = Pairs();
  for (size_t i = 0; i < gbk.size();) {
    const unsigned char c = static_cast<unsigned char>(gbk[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const char32_t pair = i + 1 < gbk.size() && IsGbkLead(c) && IsGbkTrail(static_cast<unsigned char>(gbk[i + 1]))
                              ? pairs.Code(c, static_cast<unsigned char>(gbk[i + 1]))
                              : 0;
    if (pair != 0) {
      AppendUtf8(out, pair);
      i += 2;
      continue;
    }
    const Step step = StepAt(gbk.substr(i));
    switch (step.kind) {
      case Step::Ascii:
      case Step::Nul: out += static_cast<char>(c); break;
      case Step::Char: AppendUtf8(out, step.code); break;
      case Step::Euro: out += "\u20AC"; break;
      case Step::Bad: out += '?'; break;
      case Step::CutOff: break;
    }
    i += step.length;
  }
  return out;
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
