// Characters GBK lacks are four bytes in the programs' text: two pairs whose second
// bytes are figures. The helpers that walk by pairs step over them; cuts, widths,
// distances and the Chinese-only form take each as one character and never leave part
// of one behind.
#include <gtest/gtest.h>

#include <string>

#include "common/core/gbk.h"
#include "common/text/byte_text.h"
#include "common/text/markup.h"
#include "common/text/page_text.h"

namespace {

TEST(FourByteCharacters, CutsKeepThemWhole) {
  // Every character here but the ASCII ones is four bytes.
  const std::string text = Utf8ToGbk("Straße 😀𠀀 Maß „x");
  ASSERT_NE(text.find("\x81\x30\x89\x38"), std::string::npos);  // ß
  for (std::size_t limit = 0; limit <= text.size() + 1; ++limit) {
    SCOPED_TRACE(limit);
    for (const std::string& cut : {bytetext::CutWhole(text, limit), FirstBytes(text, limit)}) {
      EXPECT_TRUE(text.starts_with(cut));
      EXPECT_LE(cut.size(), limit);
      EXPECT_GT(cut.size() + 4, std::min(limit, text.size()));  // at most one character left out
      EXPECT_EQ(RepairGbk(cut), cut);                            // no piece of a character, no '?'
      EXPECT_EQ(Utf8ToGbk(GbkToUtf8(cut)), cut);
    }
  }
}

TEST(FourByteCharacters, CutBetweenAMarkerFoundInsideOneLeavesItsPartsOut) {
  const struct {
    const char* text;
    const char* start;
    const char* end;
    const char* piece;
  } cases[] = {
      {"a😀bc|", "9", "|", "bc"},        // 😀 is 94 39 FC 36: "9" is found on its second byte
      {"<b>x😀</b>", "<b>", "6", "x"},   // the end marker on its fourth byte
      {"<b>Grüße</b>", "<b>", "</b>", "Grüße"},
      {"[ä]", "[", "]", "ä"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(GbkToUtf8(CutBetween(Utf8ToGbk(c.text), c.start, c.end)), c.piece);
  }
}

TEST(FourByteCharacters, DistanceAndSimilarityCountEachAsOneCharacter) {
  const struct {
    const char* a;
    const char* b;
    int distance;
  } cases[] = {
      {"ä", "中", 1},
      {"a😀b", "ab", 1},
      {"Grüße aus München", "Gruße aus Munchen", 2},
      {"𠀀𠀁", "𠀁𠀀", 2},
      {"😀😀😀", "😀😀", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(EditDistance(Utf8ToGbk(c.a), Utf8ToGbk(c.b)), c.distance) << c.a;
  // One character of a title differs: 1 - 1 / 12 bytes.
  EXPECT_NEAR(TitleSimilarity(Utf8ToGbk("😀新闻标题"), Utf8ToGbk("新闻标题")), 1 - 1.0 / 12, 1e-9);
}

TEST(FourByteCharacters, FoldingAndTheChineseOnlyFormTakeThemWhole) {
  // 𠅄 (U+20144) is 95 32 A3 30 and 𠄰 (U+20130) 95 32 A1 30: their third bytes are the
  // lead bytes of full-width ASCII and of the symbol row.
  ASSERT_EQ(Utf8ToGbk("𠅄"), "\x95\x32\xA3\x30");
  ASSERT_EQ(Utf8ToGbk("𠄰"), "\x95\x32\xA1\x30");
  EXPECT_EQ(GbkToUtf8(FoldFullWidth(Utf8ToGbk("Ａ𠅄Ｂ 𠄰，ä"))), "A𠅄B𠄰,ä");
  EXPECT_EQ(GbkToUtf8(ChineseOnly(Utf8ToGbk("新𠅄闻😀，Ａ标ä题"))), "新闻标题");
}

TEST(FourByteCharacters, PairWalksStepOverThemAndNeverMatchInside) {
  const std::string text = Utf8ToGbk("ä9😀ab");  // ä = 81 30 8A 31, 😀 = 94 39 FC 36
  EXPECT_EQ(PosNoCaseFrom("9", text, 1), 5);
  EXPECT_EQ(PosNoCaseFrom("ab", text, 1), 10);
  EXPECT_EQ(GbkToUtf8(MarkWords(text, "9")), "ä<em>9</em>😀ab");
  const auto items = SplitDelimited(Utf8ToGbk("😀 „Grüße“|ß"), '|');
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(GbkToUtf8(items[1]), "„Grüße“");
  EXPECT_EQ(GbkToUtf8(items[2]), "ß");
}

}  // namespace
