// UTF-8 -> GBK goes through a table of the characters met so far instead of iconv;
// its bytes must be iconv's for every character, alone and inside a text, and every
// malformed or unmappable sequence must come out as it always has.
#include <gtest/gtest.h>

#include <string>

#include "common/core/gbk.h"
#include "common/core/iconv_convert.h"

namespace {

// iconv's own conversion of well-formed UTF-8: an unmappable character becomes '?'.
std::string ThroughIconv(const std::string& utf8) {
  const auto out = IconvConvert("GBK", "UTF-8", utf8, "?", "?", [](std::string_view rest) -> std::size_t {
    const unsigned char c = static_cast<unsigned char>(rest[0]);
    return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  });
  return out.value_or("(iconv knows no GBK)");
}

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

TEST(GbkConversion, EveryCharacterOfTheBasicPlaneGivesIconvsBytesAloneAndInsideText) {
  int differences = 0;
  // Alone, the first time each character is met.
  for (char32_t c = 1; c <= 0xFFFF && differences < 10; ++c) {
    if (IsSurrogate(c)) continue;
    const std::string text = Utf8(c);
    const std::string expected = ThroughIconv(text);
    if (Utf8ToGbk(text) != expected) {
      ++differences;
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
  // Again from the remembered bytes, 256 characters to a text, each between an ASCII
  // letter and a Chinese character, and into one reused string.
  std::string reused = "a longer text left in the string from before";
  for (char32_t block = 0; block <= 0xFF00 && differences < 10; block += 0x100) {
    std::string text;
    for (char32_t c = block; c < block + 0x100; ++c)
      if (c != 0 && !IsSurrogate(c)) text += "x" + Utf8(c) + "中";
    const std::string expected = ThroughIconv(text);
    Utf8ToGbk(text, reused);
    if (Utf8ToGbk(text) != expected || reused != expected) {
      ++differences;
      ADD_FAILURE() << "block U+" << std::hex << static_cast<unsigned>(block);
    }
  }
}

TEST(GbkConversion, MalformedAndUnmappableSequencesBecomeQuestionMarks) {
  struct Case {
    const char* utf8;
    const char* gbk;
  } cases[] = {
      {"中\xE4\xB8", "\xD6\xD0?"},                   // cut off at the end
      {"中\xE4\xB8文", "\xD6\xD0?\xCE\xC4"},          // cut off inside
      {"\xE4" "a\xB8", "?a?"},                        // lead byte, letter, lone trail byte
      {"\xC0\x80" "a", "?a"},                         // over-long NUL
      {"\xE0\x80\x80" "a", "?a"},                     // over-long three bytes
      {"\xED\xA0\x80" "a", "?a"},                     // a surrogate
      {"中\xF0\x9F\x98\x80文", "\xD6\xD0?\xCE\xC4"},  // beyond the basic plane
      {"\xF4\x90\x80\x80" "a", "?a"},                 // beyond U+10FFFF
      {"\xF8\x88\x80\x80\x80" "a", "?????a"},         // five-byte form
      {"\x80" "a", "?a"},
      {"\xFF" "a", "?a"},
      {"\xC2", "?"},
      {"\xC2\x80", "?"},                              // a control character GBK lacks
      {"\xEE\x80\x80", "?"},                          // private use
      {"\xEF\xBF\xBF" "a", "?a"},                     // a noncharacter
      {"\xE2\x82\xAC", "\x80"},                       // the euro sign
      {"\xC3\xA9\xE9\x9F\xA9", "\xA8\xA6\xBA\xAB"},   // é韩
  };
  std::string reused = "a longer text left in the string from before";
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.utf8;
    Utf8ToGbk(c.utf8, reused);
    EXPECT_EQ(reused, c.gbk) << c.utf8;
  }
}
