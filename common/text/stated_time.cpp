#include "common/text/stated_time.h"

#include <ctime>

#include "common/text/byte_text.h"

namespace {

// Reads exactly `count` figures at text[i].
bool Figures(std::string_view text, std::size_t& i, int count, int& value) {
  if (i + static_cast<std::size_t>(count) > text.size()) return false;
  value = 0;
  for (int k = 0; k < count; ++k, ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// Reads one or two figures at text[i].
bool OneOrTwoFigures(std::string_view text, std::size_t& i, int& value) {
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  value = text[i++] - '0';
  if (i < text.size() && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
  return true;
}

bool Accept(std::string_view text, std::size_t& i, char c) {
  if (i < text.size() && text[i] == c) {
    ++i;
    return true;
  }
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The offset east of UTC in minutes of a zone at text[i] ("Z", "+08:00", "+0800", "+08").
bool Zone(std::string_view text, std::size_t& i, int& minutesEast) {
  if (Accept(text, i, 'Z') || Accept(text, i, 'z')) {
    minutesEast = 0;
    return true;
  }
  if (i >= text.size() || (text[i] != '+' && text[i] != '-')) return false;
  const int sign = text[i++] == '-' ? -1 : 1;
  int hours = 0, minutes = 0;
  if (!Figures(text, i, 2, hours)) return false;
  if (Accept(text, i, ':')) {
    if (!Figures(text, i, 2, minutes)) return false;
  } else if (i + 1 < text.size() && IsDigit(text[i]) && IsDigit(text[i + 1])) {
    Figures(text, i, 2, minutes);
  }
  if (hours > 14 || minutes > 59) return false;
  minutesEast = sign * (hours * 60 + minutes);
  return true;
}

bool RealDate(int y, int m, int d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Date-time texts have four-digit years from 0001 to 9999. A stated time whose year
// (or whose local time after the change of zone) falls outside them names no time the
// programs can write: it is refused, as any other text that names no real date,
// rather than moved to the nearest second that can be written, which the page never stated.
bool InYearRange(int y) { return y >= 1 && y <= 9999; }

// The local date-time of a UTC one (fields out of range are carried over); none when
// it leaves the years that can be written.
std::optional<DateTime> LocalOfUtc(int y, int mo, int d, int h, int mi, int s) {
  std::tm utc{};
  utc.tm_year = y - 1900;
  utc.tm_mon = mo - 1;
  utc.tm_mday = d;
  utc.tm_hour = h;
  utc.tm_min = mi;
  utc.tm_sec = s;
  const std::time_t t = timegm(&utc);
  std::tm local{};
  localtime_r(&t, &local);
  if (!InYearRange(local.tm_year + 1900)) return std::nullopt;
  return DateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                             local.tm_sec);
}

}  // namespace

std::optional<DateTime> ParseStatedTime(std::string_view textIn) {
  const std::string_view text = bytetext::TrimBlanks(textIn);
  std::size_t i = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (!Figures(text, i, 4, y)) return std::nullopt;
  if (i < text.size() && (text[i] == '-' || text[i] == '/' || text[i] == '.')) {
    const char sep = text[i++];
    if (!OneOrTwoFigures(text, i, mo) || !Accept(text, i, sep) || !OneOrTwoFigures(text, i, d)) return std::nullopt;
  } else if (!Figures(text, i, 2, mo) || !Figures(text, i, 2, d)) {
    return std::nullopt;
  }
  if (!RealDate(y, mo, d)) return std::nullopt;

  bool zoned = false;
  int minutesEast = 0;
  if (i < text.size() && (text[i] == 'T' || text[i] == 't' || text[i] == ' ')) {
    ++i;
    while (i < text.size() && text[i] == ' ') ++i;
    if (!OneOrTwoFigures(text, i, h) || !Accept(text, i, ':') || !Figures(text, i, 2, mi)) return std::nullopt;
    if (Accept(text, i, ':') && !Figures(text, i, 2, s)) return std::nullopt;
    if (Accept(text, i, '.') || Accept(text, i, ','))
      while (i < text.size() && IsDigit(text[i])) ++i;  // fractions of a second
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size()) {
      if (!Zone(text, i, minutesEast)) return std::nullopt;
      zoned = true;
    }
    if (h > 23 || mi > 59 || s > 59) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  if (!zoned) return InYearRange(y) ? std::optional(DateTime::FromParts(y, mo, d, h, mi, s)) : std::nullopt;
  return LocalOfUtc(y, mo, d, h, mi - minutesEast, s);  // timegm carries the minutes over
}
