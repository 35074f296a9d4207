#include "common/core/datetime.h"

#include <cmath>
#include <cstdio>

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
long DaysFromCivil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

void CivilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long yy = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

constexpr long kEpochOffset = 25569;  // days from 1899-12-30 to 1970-01-01

bool ValidDate(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= len[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Reads an unsigned decimal number of at most `maxDigits` digits.
bool ReadNumber(std::string_view s, size_t& i, int maxDigits, int& value) {
  size_t start = i;
  value = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && static_cast<int>(i - start) < maxDigits) {
    value = value * 10 + (s[i] - '0');
    ++i;
  }
  return i > start;
}

}  // namespace

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second) {
  double whole = static_cast<double>(DaysFromCivil(year, month, day) + kEpochOffset);
  return {whole + (hour * 3600 + minute * 60 + second) / 86400.0};
}

void DateTime::ToParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const {
  // Round to the nearest second first so that 14:28:00 never reads as 14:27:59.
  long long totalSeconds = std::llround(days * 86400.0);
  long long dayNumber = totalSeconds >= 0 ? totalSeconds / 86400 : -((-totalSeconds + 86399) / 86400);
  long long secs = totalSeconds - dayNumber * 86400;
  CivilFromDays(static_cast<long>(dayNumber - kEpochOffset), year, month, day);
  hour = static_cast<int>(secs / 3600);
  minute = static_cast<int>(secs / 60 % 60);
  second = static_cast<int>(secs % 60);
}

DateTime DateTime::DateOnly() const {
  int y, m, d, h, n, s;
  ToParts(y, m, d, h, n, s);
  return FromParts(y, m, d);
}

bool operator==(DateTime a, DateTime b) { return std::llround(a.days * 86400.0) == std::llround(b.days * 86400.0); }

std::string FormatDateTimeFull(DateTime t) {
  int y, m, d, h, n, s;
  t.ToParts(y, m, d, h, n, s);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
  return buf;
}

std::string FormatDateTime(DateTime t) {
  int y, m, d, h, n, s;
  t.ToParts(y, m, d, h, n, s);
  if (h == 0 && n == 0 && s == 0) return FormatDate(t);
  return FormatDateTimeFull(t);
}

std::string FormatDate(DateTime t) {
  int y, m, d, h, n, s;
  t.ToParts(y, m, d, h, n, s);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

std::string FormatDateTimeMinutes(DateTime t) { return FormatDateTimeFull(t).substr(0, 16); }

std::string FormatTime(DateTime t) { return FormatDateTimeFull(t).substr(11); }

bool ParseDateTime(std::string_view text, DateTime& out) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  size_t i = 0;
  int y, m, d, h = 0, n = 0, s = 0;
  if (!ReadNumber(text, i, 4, y) || i >= text.size() || text[i++] != '-') return false;
  if (!ReadNumber(text, i, 2, m) || i >= text.size() || text[i++] != '-') return false;
  if (!ReadNumber(text, i, 2, d)) return false;
  if (i < text.size()) {
    if (text[i] != ' ' && text[i] != 'T') return false;
    while (i < text.size() && (text[i] == ' ' || text[i] == 'T')) ++i;
    if (!ReadNumber(text, i, 2, h) || i >= text.size() || text[i++] != ':') return false;
    if (!ReadNumber(text, i, 2, n)) return false;
    if (i < text.size()) {
      if (text[i++] != ':' || !ReadNumber(text, i, 2, s)) return false;
      // Fractions of a second are accepted and dropped.
      if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
      }
    }
    if (i != text.size()) return false;
  }
  if (!ValidDate(y, m, d) || h > 23 || n > 59 || s > 59) return false;
  out = DateTime::FromParts(y, m, d, h, n, s);
  return true;
}
