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

}  // namespace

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
  return std::nullopt;
}
