// Edit distance over characters and the title similarity of the duplicate test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/core/gbk.h"
#include "common/text/markup.h"

namespace {

struct DistanceCase {
  std::string a, b;
  int expected;
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(TextSimilarity, EditDistanceCountsCharactersNotBytes) {
  const std::string news = "新闻"_gbk;
  const std::vector<DistanceCase> cases = {
      {"", "", 0},
      {"", news, 2},
      {news, "", 2},
      {"kitten", "sitting", 3},
      {news, "新文"_gbk, 1},
      {"今日新闻发布"_gbk, "今日新闻"_gbk, 2},
      {"a新b"_gbk, "新"_gbk, 2},
      {news.substr(0, 3), news, 1},  // a title cut inside its last character
      // Around 64 characters, where the word-sized method gives way to the table.
      {"x" + Repeat("ab", 31) + "y", "z" + Repeat("ba", 31) + "w", 4},
      {"x" + Repeat("ab", 32) + "y", "z" + Repeat("ba", 32) + "w", 4},
      {"x" + Repeat("新闻"_gbk, 70) + "y", "z" + Repeat("闻新"_gbk, 70) + "w", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(EditDistance(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

struct SimilarityCase {
  std::string newTitle, storedTitle;
  double expected;
};

TEST(TextSimilarity, TitleSimilarityDividesCharactersByBytes) {
  const std::string ten = "国务院召开常务会议部署"_gbk.substr(0, 20);  // ten characters
  std::string oneChanged = ten;
  oneChanged.replace(0, 2, "省"_gbk);
  const std::string title = "新闻标题新闻标题"_gbk;  // 16 bytes
  const std::vector<SimilarityCase> cases = {
      {ten, ten, 1.0},
      {ten, oneChanged, 0.95},  // one character in ten: 1 - 1/20
      {"", "", 1.0},
      {title, title + "12345678", 1.0 - 8.0 / 24.0},
      {title, title + "123456789", 0.5},  // byte lengths 9 apart: 0.5 however alike
      {"<EM>新闻</em>标题"_gbk, "新闻<em>标题</EM>"_gbk, 1.0},
      {"新闻：标题？“好”"_gbk, "新闻标题好"_gbk, 1.0},  // full-width punctuation goes
      {"新闻_标题: \"x\"?"_gbk, "新闻标题x"_gbk, 0.9},  // the new title keeps its space
      {"新闻标题x"_gbk, "新闻_标题: \"x\"?"_gbk, 1.0},               // the stored title loses it
      {"新闻　标题"_gbk, "新闻标题"_gbk, 1.0},
      {Repeat("新闻"_gbk, 40), Repeat("新闻"_gbk, 39) + "新文"_gbk, 1.0 - 1.0 / 160.0},  // beyond 64 characters
  };
  for (const auto& c : cases)
    EXPECT_NEAR(TitleSimilarity(c.newTitle, c.storedTitle), c.expected, 1e-9) << c.newTitle << " / " << c.storedTitle;
}

TEST(TextSimilarity, RemovalNeverSplitsACharacter) {
  // 0x81 0x5F is one character whose second byte is "_": it stays whole.
  const std::string withUnderscoreByte = "\x81\x5F" "ab";
  EXPECT_DOUBLE_EQ(TitleSimilarity(withUnderscoreByte, withUnderscoreByte), 1.0);
  EXPECT_DOUBLE_EQ(TitleSimilarity(withUnderscoreByte, "\x81" "ab"), 1.0 - 2.0 / 4.0);
}

}  // namespace
