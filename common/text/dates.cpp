#include "common/text/dates.h"

#include <cctype>
#include <stdexcept>

#include "common/core/datetime.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/text/byte_text.h"

using namespace bytetext;

namespace {

// The whole number written before the unit word; throws when there is none.
long AgeBefore(std::string_view text, size_t unitAt) {
  std::string_view number = TrimBlanks(text.substr(0, unitAt));
  size_t i = 0;
  bool negative = false;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
  if (i == number.size() || number.size() - i > 9)
    throw std::invalid_argument("'" + std::string(number) + "' is not a valid integer value");
  long n = 0;
  for (; i < number.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(number[i])))
      throw std::invalid_argument("'" + std::string(number) + "' is not a valid integer value");
    n = n * 10 + (number[i] - '0');
  }
  return negative ? -n : n;
}

}  // namespace

std::string RelativeTime(std::string_view timeText) {
  std::string text(timeText);
  if (size_t at = text.find("分钟前"_gbk); at != std::string::npos)
    text = FormatDateTimeFull(Now().AddMinutes(-static_cast<double>(AgeBefore(text, at))));
  if (size_t at = text.find("小时前"_gbk); at != std::string::npos)
    text = FormatDateTimeFull(Now().AddHours(-static_cast<double>(AgeBefore(text, at))));
  if (size_t at = text.find("天前"_gbk); at != std::string::npos)
    text = FormatDateTimeFull(Now().AddDays(-static_cast<double>(AgeBefore(text, at))));
  if (text.find("秒前"_gbk) != std::string::npos) text = FormatDateTimeFull(Now());
  return text;
}

namespace {

// The next place where a year of 2010-2099 can begin: "20" and a digit 1 to 9.
size_t FindYear(const std::string& text) {
  for (size_t p = text.find("20"); p != std::string::npos; p = text.find("20", p + 1))
    if (p + 2 < text.size() && text[p + 2] >= '1' && text[p + 2] <= '9') return p;
  return std::string::npos;
}

bool IsWholeNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return false;
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Does the text (which begins with a year) begin with a date? Then the date as written.
bool DateAtStart(const std::string& text, std::string& found) {
  std::string_view head = std::string_view(text).substr(0, 9);
  if (head.find('-') == std::string_view::npos) return false;
  head = TrimBlanks(head);
  if (head.size() < 5 || head[4] != '-') return false;
  std::string digits;
  for (char c : head)
    if (c != '-') digits.push_back(c);
  if (!IsWholeNumber(digits)) return false;

  size_t run = 0;
  while (run < text.size() && run < 20 &&
         (std::isdigit(static_cast<unsigned char>(text[run])) || text[run] == '-' || text[run] == ':' ||
          text[run] == ' '))
    ++run;
  std::string written(TrimBlanks(std::string_view(text).substr(0, run)));
  while (!written.empty() && (written.back() == '-' || written.back() == ':')) written.pop_back();
  DateTime parsed;
  if (!ParseDateTime(written, parsed)) return false;
  found = written;
  return true;
}

}  // namespace

std::string NormaliseDate(std::string_view input) {
  try {
    std::string text(input);
    const std::pair<std::string, std::string> replacements[] = {
        {"　"_gbk, " "}, {"/", "-"},  {".", "-"},  {"、"_gbk, "-"},    {"年"_gbk, "-"},
        {"月"_gbk, "-"},  {"日 "_gbk, " "}, {"日"_gbk, " "}, {"："_gbk, ":"},
    };
    for (const auto& [from, to] : replacements) text = ReplaceEvery(text, from, to, Case::Exact);

    for (size_t p = FindYear(text); p != std::string::npos; p = FindYear(text)) {
      text.erase(0, p);
      std::string found;
      if (DateAtStart(text, found)) return found;
      text.erase(0, 3);
    }
    return {};
  } catch (...) {
    return {};
  }
}
