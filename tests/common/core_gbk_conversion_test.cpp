// UTF-8 -> GB18030 goes through a table of the characters met so far instead of iconv;
// its bytes must be iconv's for every character, alone and inside a text (GBK's where
// GBK holds the character, GB18030's for the rest), every character of Unicode must
// come back from its bytes, and every malformed sequence must come out as it always has.
#include <gtest/gtest.h>

#include <string>

#include "common/core/gbk.h"
#include "common/core/utf8_append.h"
#include "common/core/iconv_convert.h"

namespace {

std::size_t Utf8Length(std::string_view rest) {
  const unsigned char c = static_cast<unsigned char>(rest[0]);
  return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

// iconv's own conversion of one well-formed UTF-8 character: GBK's bytes, else
// GB18030's, else '?' (the private-use characters, which would take GBK's user-defined pairs).
std::string ThroughIconv(const std::string& utf8) {
  const std::string gbk = IconvConvert("GBK", "UTF-8", utf8, "?", "?", Utf8Length).value_or("(iconv knows no GBK)");
  if (gbk != "?" || utf8 == "?") return gbk;
  const unsigned char lead = static_cast<unsigned char>(utf8[0]);
  if (lead == 0xEE || (lead == 0xEF && static_cast<unsigned char>(utf8[1]) < 0xA4)) return "?";
  return IconvConvert("GB18030", "UTF-8", utf8, "?", "?", Utf8Length).value_or("(iconv knows no GB18030)");
}

std::string Utf8(char32_t c) {
  std::string s;
  AppendUtf8(s, c);
  return s;
}

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsPlanePrivateUse(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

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
    std::string text, expected;
    for (char32_t c = block; c < block + 0x100; ++c)
      if (c != 0 && !IsSurrogate(c)) {
        text += "x" + Utf8(c) + "中";
        expected += "x" + ThroughIconv(Utf8(c)) + "\xD6\xD0";
      }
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
      {"中\xF0\x9F\x98\x80文", "\xD6\xD0\x94\x39\xFC\x36\xCE\xC4"},  // beyond the basic plane: four bytes
      {"\xF0\x9F\x98" "a", "?a"},                  // cut off inside four bytes
      {"\xF4\x90\x80\x80" "a", "?a"},                 // beyond U+10FFFF
      {"\xF8\x88\x80\x80\x80" "a", "?????a"},         // five-byte form
      {"\x80" "a", "?a"},
      {"\xFF" "a", "?a"},
      {"\xC2", "?"},
      {"\xC2\x80", "\x81\x30\x81\x30"},             // a control character GBK lacks
      {"\xEE\x80\x80", "?"},                          // private use
      {"\xEF\xA3\xBF", "?"},                          // the last private-use character
      {"\xEF\xBF\xBF" "a", "\x84\x31\xA4\x39" "a"},   // a noncharacter, the last four bytes of the plane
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

TEST(Gb18030, EveryCharacterOfUnicodeComesBackFromItsBytes) {
  int differences = 0;
  for (char32_t c = 0x80; c <= 0x10FFFF && differences < 10; ++c) {
    if (IsSurrogate(c) || IsPlanePrivateUse(c)) continue;
    const std::string text = Utf8(c);
    const std::string bytes = Utf8ToGbk(text);
    const bool ok = GbkToUtf8(bytes) == text && RepairGbk(bytes) == bytes &&
                    (bytes.size() == 4 ? IsFourByteForm(bytes) : bytes.size() <= 2) &&
                    GbkCharLength(bytes) == bytes.size();
    // Beyond the plane the bytes are GB18030's own, as iconv reads them.
    const bool iconvAgrees = c < 0x10000 || IconvConvert("UTF-8", "GB18030", bytes, "?", "?", GbkCharLength) == text;
    if (!ok || !iconvAgrees) {
      ++differences;
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
}

TEST(Gb18030, FourByteFormsWithoutACharacterAndCutOnesBecomeQuestionMarks) {
  struct Case {
    const char* what;
    std::string bytes, repaired, utf8;
  };
  const Case cases[] = {
      {"letters beyond GBK", "Stra\x81\x30\x89\x38" "e", "Stra\x81\x30\x89\x38" "e", "Straße"},
      {"an emoji and a name of extension B", "\x94\x39\xFC\x36\x95\x32\x82\x36", "\x94\x39\xFC\x36\x95\x32\x82\x36", "😀𠀀"},
      {"the pinyin letter GBK lacks", "\xA8\xBF", "\xA8\xBF", "ǹ"},
      {"past the plane's four bytes", "\x84\x31\xA5\x30" "a", "?a", "?a"},
      {"between the plane and the rest", "\x85\x30\x81\x30" "a", "?a", "?a"},
      {"past U+10FFFF", "\xE3\x32\x9A\x36" "a", "?a", "?a"},
      {"the last character", "\xE3\x32\x9A\x35", "\xE3\x32\x9A\x35", "\xF4\x8F\xBF\xBF"},
      {"four bytes of GBK's user-defined area", "\xFE\x39\xFE\x39", "?", "?"},
      {"cut after its first pair, at the end", "a\x81\x30", "a?", "a"},
      {"cut after three bytes, at the end", "a\x81\x30\x8A", "a?", "a"},
      {"cut after its first pair, inside", "\x81\x30" "a", "?0a", "?0a"},
      {"a first pair before a quote", "\x81\x30'x", "?0'x", "?0'x"},
      {"three bytes before a quote", "\x81\x30\x8A'x", "?0?'x", "?0?'x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RepairGbk(c.bytes), c.repaired);
    EXPECT_EQ(GbkToUtf8(c.bytes), c.utf8);
    EXPECT_EQ(RepairGbk(c.repaired), c.repaired);
  }
}

TEST(Gb18030, EveryPairAndFourBytesKeptAsACharacterComeBackAsTheyWere) {
  // What RepairGbk keeps is stored as UTF-8 and read back: it must come back byte for byte.
  int kept = 0, differences = 0;
  const auto check = [&](const std::string& bytes) {
    if (RepairGbk(bytes) != bytes) {
      EXPECT_EQ(RepairGbk(bytes), "?");
      return;
    }
    ++kept;
    if (Utf8ToGbk(GbkToUtf8(bytes)) != bytes && ++differences < 10) ADD_FAILURE() << testing::PrintToString(bytes);
  };
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail)
      if (trail != 0x7F) check({static_cast<char>(lead), static_cast<char>(trail)});
  EXPECT_GT(kept, 21880);  // GBK's pairs and the few GB18030 adds
  // The four-byte forms of the plane (81..84), the gaps around it and the end of the rest.
  for (int first : {0x81, 0x82, 0x83, 0x84, 0x85, 0x8F, 0x90, 0xE3, 0xE4, 0xFE})
    for (char second = '0'; second <= '9'; ++second)
      for (int third = 0x81; third <= 0xFE; ++third)
        for (char fourth = '0'; fourth <= '9'; ++fourth)
          check({static_cast<char>(first), second, static_cast<char>(third), fourth});
  EXPECT_EQ(differences, 0);
}
