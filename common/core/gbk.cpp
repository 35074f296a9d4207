#include "common/core/gbk.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "common/core/iconv_convert.h"

namespace {

size_t Utf8SequenceLength(std::string_view s) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  // Do not swallow following valid bytes when the sequence is truncated.
  for (size_t i = 1; i < n; ++i)
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return i;
  return n;
}

size_t GbkSequenceLength(std::string_view s) {
  return static_cast<unsigned char>(s[0]) >= 0x80 && s.size() >= 2 ? 2 : 1;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
  // Plain ASCII needs no conversion.
  bool ascii = true;
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
  if (ascii) return std::string(utf8);
  return IconvConvert("GBK", "UTF-8", utf8, "?", "?", Utf8SequenceLength).value_or(std::string(utf8));
}

std::string GbkToUtf8(std::string_view gbk) {
  bool ascii = true;
  for (char c : gbk)
    if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
  if (ascii) return std::string(gbk);
  // A lone lead byte at the very end is dropped; an undecodable pair becomes '?'.
  std::string_view body = gbk;
  size_t i = 0;
  while (i < body.size()) i += static_cast<unsigned char>(body[i]) >= 0x80 ? 2 : 1;
  if (i > body.size()) body.remove_suffix(1);
  return IconvConvert("UTF-8", "GBK", body, "?", "", GbkSequenceLength).value_or(std::string(body));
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
