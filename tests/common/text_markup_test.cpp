// The string helpers the lines take pages apart with, over GBK bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/core/gbk.h"
#include "common/text/markup.h"

namespace {

// A lead byte (0xB0) followed by ASCII: the byte-level trap of the helpers.
const std::string kLead = "\xB0";

struct PosCase {
  std::string needle, text;
  int start;  // 0 for PosNoCase
  int expected;
};

TEST(TextSearch, PosNoCaseSearchesEveryByte) {
  const std::string news = "新闻"_gbk;
  const std::vector<PosCase> cases = {
      {"b", "aBc", 0, 2},
      {"ABC", "xabc", 0, 2},
      {"", "abc", 0, 0},
      {"abcd", "abc", 0, 0},
      {"[", "{", 0, 0},            // only letters fold: '[' and '{' differ by 32 too
      {"ab", kLead + "ab", 0, 2},  // a match may begin on any byte
      {news.substr(1, 2), news, 0, 2},  // even inside a character
      {"闻"_gbk, news, 0, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(PosNoCase(c.needle, c.text), c.expected) << c.needle << " in " << c.text;
}

TEST(TextSearch, PosNoCaseFromStepsOverWholeCharacters) {
  const std::vector<PosCase> cases = {
      {"ab", kLead + "ab", 1, 0},  // 1 -> 3: the match at 2 is never tried
      {"ab", kLead + "ab", 2, 2},  // counted from `start`
      {"AB", "xxab", 0, 3},        // a start below 1 counts as 1
      {"ab", "abab", 2, 3},
      {"ab", "abcd", 4, 0},  // fewer bytes than the needle remain
      {"abc", "ab", 1, 0},
      {"", "abc", 1, 0},
      {"<", kLead + "<b>", 1, 0},
      {"闻"_gbk, "新闻"_gbk, 1, 3},
      {"aXb", "aaxb", 1, 2},  // last byte first, first byte last: same outcome
  };
  for (const auto& c : cases)
    EXPECT_EQ(PosNoCaseFrom(c.needle, c.text, c.start), c.expected)
        << c.needle << " in " << c.text << " from " << c.start;
}

struct CutCase {
  std::string text, start, end, expected;
};

TEST(TextSearch, CutBetweenFindsTheEndMarkerFromTheStart) {
  const std::vector<CutCase> cases = {
      {"<b>新闻</b>"_gbk, "<b>", "</b>", "新闻"_gbk},
      {"<B>x</b>", "<b>", "</B>", "x"},
      {"</b> <b>x", "<b>", "</b>", ""},      // the end marker only before the start
      {"</b><b>x</b>", "<b>", "</b>", ""},   // its first occurrence is the one used
      {"x</b>", "<b>", "</b>", ""},          // no start marker
      {"<b>x", "<b>", "</b>", ""},           // no end marker
      {"<b></b>", "<b>", "</b>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CutBetween(c.text, c.start, c.end), c.expected) << c.text;
}

TEST(TextSearch, MicroblogCutFindsMarkersByCharacterSteps) {
  // The byte search sees "</b>" behind the lead byte; the character steps skip it.
  const std::string text = "<b>x" + kLead + "</b>y</b>";
  EXPECT_EQ(CutBetween(text, "<b>", "</b>"), "x" + kLead);
  EXPECT_EQ(CutBetweenFrom(text, "<b>", "</b>"), "x" + kLead + "</b>y");
  EXPECT_EQ(CutBetweenFrom("<i>a</i>", "<b>", "</i>"), "");
}

struct MapCase {
  std::string input, expected;
};

TEST(TextTags, StripTags) {
  const std::vector<MapCase> cases = {
      {"<b>新闻</b>标题"_gbk, "新闻标题"_gbk},
      {"a>b<c>d", "a>bd"},      // a ">" before the first "<" stays
      {"a<b", "a<b"},           // a "<" with no later ">" ends the loop
      {"<<b>>", ">"},
      {kLead + "<b>x", kLead + "<b>x"},  // the "<" behind a lead byte is never seen
      {"<a href=1><img src=2></a>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StripTags(c.input), c.expected) << c.input;
}

TEST(TextTags, StripTagsLoose) {
  const std::vector<MapCase> cases = {
      {"a>b<i>c</i>", "abc"},       // a stray ">" before the first tag goes with the tags
      {"x > y", "x > y"},           // only one ">" in the text: it stays
      {"<p>a</p> > b", "a > b"},    // no "<" left: the last ">" stays
      {"a<b", "a<b"},
      {kLead + "<b>x", kLead + "x"},  // a plain byte search
      {"<b>新闻</b>"_gbk, "新闻"_gbk},
  };
  for (const auto& c : cases) EXPECT_EQ(StripTagsLoose(c.input), c.expected) << c.input;
}

TEST(TextTags, StripTagsNbspAlsoDropsSpaceEntities) {
  EXPECT_EQ(StripTagsNbsp("<b>a</b>&NBSP;b&nbsp;"), "ab");
  EXPECT_EQ(StripTagsNbsp("1 &nbsp 2"), "1 &nbsp 2");
}

TEST(TextTags, RemoveAnchors) {
  std::string many;
  for (int i = 0; i < 1002; ++i) many += "<a >x</a>";
  const std::vector<MapCase> cases = {
      {"x<a href=1>y</a>z", "xz"},
      {"x<A HREF=1>y</A>z", "xz"},     // capitals count
      {"x<a>y</a>z", "x<a>y</a>z"},    // no space after the letter a
      {"<a href=1>p</a>-<a href=2>q</a>新"_gbk, "-新"_gbk},
      {"<a href=1>never closed", "<a href=1>never closed"},
      {"<<a x>y</a>a b</a>", ""},      // the deletion joins a new "<a " across its seam
      {many, "<a >x</a>"},             // the loop stops after 1001 deletions
  };
  for (const auto& c : cases) EXPECT_EQ(RemoveAnchors(c.input), c.expected) << c.input.substr(0, 40);
}

TEST(TextTags, HrefOf) {
  const std::vector<MapCase> cases = {
      {"<a HREF='http://x.cn/a' >t</a>", "http://x.cn/a"},
      {"<a href=\"http://x.cn/b\">t</a>", "http://x.cn/b"},
      {"<a href=\"/c\" target=_blank>", "/c target=_blank"},  // everything up to the first ">"
      {"<a name=x>t</a>", ""},
      {"href=x", ""},  // no ">" after it
  };
  for (const auto& c : cases) EXPECT_EQ(HrefOf(c.input), c.expected) << c.input;
}

struct SplitCase {
  std::string text;
  char delimiter;
  std::vector<std::string> expected;
};

TEST(TextWords, SplitDelimited) {
  const std::vector<SplitCase> cases = {
      {"代开 发票"_gbk, '|', {"代开"_gbk, "发票"_gbk}},  // a space separates whatever the delimiter
      {"a||b", '|', {"a", "", "b"}},
      {"a|", '|', {"a", ""}},                  // a delimiter at the very end adds an empty item
      {"a| ", '|', {"a"}},
      {" a | b ", '|', {"a", "b"}},
      {"\"a b\"|c", '|', {"a b", "c"}},        // quoted: keeps its spaces, loses its quotes
      {"\"say \"\"hi\"\"\" x", ' ', {"say \"hi\"", "x"}},
      {"\"open to end", ' ', {"open to end"}},
      {"\"\" x", ' ', {"", "x"}},
      {"", ' ', {}},
      {" \t\r\n", ' ', {}},
      {"\xB0|x|y", '|', {"\xB0|x", "y"}},      // a second byte never ends an item
      {"a\tb", '|', {"a", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitDelimited(c.text, c.delimiter), c.expected) << c.text;
}

TEST(TextWords, MarkWords) {
  EXPECT_EQ(MarkWords("Apple and apple", "apple"), "<em>apple</em> and <em>apple</em>");
  EXPECT_EQ(MarkWords("新闻发布会"_gbk, "新闻 发布"_gbk), "<em>新闻</em><em>发布</em>会"_gbk);
  // Later words are applied to the already marked text.
  EXPECT_EQ(MarkWords("tem", "te em"), "<<em>em</em>>te</<em>em</em>>m");
  EXPECT_EQ(MarkWords("a b", ""), "a b");
  // A match never starts on the second byte of a character.
  EXPECT_EQ(MarkWords(kLead + "ab", "ab"), kLead + "ab");
}

struct WordsCase {
  std::string keyword, text;
  bool collector, client;
};

TEST(TextWords, HasAllWordsInBothForms) {
  const std::vector<WordsCase> cases = {
      {"", "anything", true, true},
      {"   ", "anything", true, true},
      {"a b", "xAyB", true, true},
      {"a c", "ab", false, false},
      {"\"\"", "x", false, false},  // an empty word is never found
      {"\"new york\"", "in New York today", true, true},
      {"新闻"_gbk, "<a href=x>新闻</a>"_gbk, false, true},  // the collector ignores anchor text
      {"ab", kLead + "ab", false, false},                  // found only by character steps
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasAllWords(c.keyword, c.text), c.collector) << c.keyword << " / " << c.text;
    EXPECT_EQ(HasAllWordsPlain(c.keyword, c.text), c.client) << c.keyword << " / " << c.text;
  }
}

TEST(TextFullWidth, FoldFullWidth) {
  const std::vector<MapCase> cases = {
      {"ＡＢ１ｚ"_gbk, "AB1z"},
      {"　。《》"_gbk, ""},        // the symbol row is dropped
      {"，"_gbk, ","},
      {"a b", "ab"},
      {"新闻"_gbk, "新闻"_gbk},
      {"新"_gbk + kLead, "新"_gbk + kLead},  // a lead byte at the very end is copied alone
      {"\xA3", "\xA3"},
      {"a\x01\x7F\xA0" "b", "a\x01\x7F\xA0" "b"},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldFullWidth(c.input), c.expected) << c.input;
}

TEST(TextFullWidth, ChineseOnlyKeepsOnlyChineseCharacters) {
  EXPECT_EQ(ChineseOnly("ＡＢ新abc闻123，Ｚ发　票 x"_gbk), "新闻发票"_gbk);
  EXPECT_EQ(ChineseOnly("abc 123"), "");
}

}  // namespace
