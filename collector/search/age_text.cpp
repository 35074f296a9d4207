#include "collector/search/age_text.h"

#include <stdexcept>

#include "common/text/page_text.h"
#include "common/core/datetime.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/text/markup.h"

namespace {

long WholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) throw std::invalid_argument("not a number");
  long n = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') throw std::invalid_argument("not a number");
    n = n * 10 + (ch - '0');
  }
  return n;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The ASCII letters from `at` on, lower case.
std::string LettersAt(std::string_view text, std::size_t at) {
  std::string word;
  while (at + word.size() < text.size() && IsAsciiLetter(text[at + word.size()])) word += Lower(text[at + word.size()]);
  return word;
}

// Minutes per unit word; -1 for a word that is no unit.
long UnitMinutes(const std::string& word) {
  struct Unit {
    const char* words[6];
    long minutes;
  };
  static const Unit units[] = {
      {{"s", "sec", "secs", "second", "seconds", nullptr}, 0},
      {{"m", "min", "mins", "minute", "minutes", nullptr}, 1},
      {{"h", "hr", "hrs", "hour", "hours", nullptr}, 60},
      {{"d", "day", "days", nullptr, nullptr, nullptr}, 1440},
  };
  for (const Unit& u : units)
    for (const char* w : u.words)
      if (w && word == w) return u.minutes;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string MinutesAgo(long minutes) {
  return FormatDateTimeFull(Now().AddMinutes(-static_cast<double>(minutes)));
}

std::optional<EnglishAge> FindEnglishAge(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsDigit(text[i]) || (i > 0 && (IsDigit(text[i - 1]) || IsAsciiLetter(text[i - 1]) || text[i - 1] == '.')))
      continue;
    std::size_t at = i;
    while (at < text.size() && IsDigit(text[at])) ++at;
    if (at - i > 9) continue;
    const long n = WholeNumber(std::string(text.substr(i, at - i)));
    const std::size_t numberEnd = at;
    while (at < text.size() && IsBlank(text[at])) ++at;
    const std::string unit = LettersAt(text, at);
    const long perUnit = UnitMinutes(unit);
    std::size_t end = at + unit.size();
    if (perUnit < 0 || (end < text.size() && IsDigit(text[end]))) continue;
    // a one-letter unit follows the number at once and stands before a blank, a sign or
    // the end ("3h", "2d"), never before a Chinese character ("3D打印")
    if (unit.size() == 1 && (at != numberEnd || (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80)))
      continue;
    std::size_t after = end;
    while (after < text.size() && IsBlank(text[after])) ++after;
    if (LettersAt(text, after) == "ago") end = after + 3;
    return EnglishAge{i, end, n * perUnit};
  }
  return std::nullopt;
}

std::optional<std::string> AgeToTime(std::string_view age, bool stripTags) {
  struct Unit {
    std::string word;
    double minutes;
  };
  const Unit units[] = {{"分钟前"_gbk, 1}, {"小时前"_gbk, 60}, {"天前"_gbk, 1440}};
  for (const Unit& unit : units) {
    if (!Contains(age, unit.word)) continue;
    std::string rest = ReplaceFirst(age, unit.word, "");
    if (stripTags) rest = StripTagsNbsp(rest);
    const long n = WholeNumber(Trim(rest));
    return FormatDateTimeFull(Now().AddMinutes(-unit.minutes * static_cast<double>(n)));
  }
  if (Contains(age, "秒"_gbk)) return FormatDateTimeFull(Now());
  const std::string whole = Trim(stripTags ? StripTagsNbsp(age) : std::string(age));
  if (auto english = FindEnglishAge(whole); english && english->begin == 0 && english->end == whole.size())
    return MinutesAgo(english->minutes);
  return std::nullopt;
}
