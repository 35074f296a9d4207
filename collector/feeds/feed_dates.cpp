/*
 * Parses the date strings found in feeds into a DateTime in this machine's local time.
 * ParseFeedDate tries ReadIso8601 first and ReadRfc822 second. Both fill a Parts record through
 * the cursor helpers ReadNumber, ReadClock and ReadZone, each of which advances an index passed by
 * reference. Valid range-checks the parts, and hour 24 and second 60 are then folded back into the
 * same day and minute. ToLocal shifts a zoned time through UTC into local time and leaves an
 * unzoned time as written.
 */
#include "collector/feeds/feed_dates.h"

#include <cctype>
#include <ctime>
#include <string>

#include "common/text/byte_text.h"

namespace {

// The fields hold the values as written. zoneMinutes counts only when hasZone is set: "+05:30"
// gives 330, and "-05" gives -300.
struct Parts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool hasZone = false;
  int zoneMinutes = 0;  // east of UTC
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads up to `maxDigits` digits at `i`; false when there is none.
bool ReadNumber(std::string_view s, std::size_t& i, int maxDigits, int& out, int* digits = nullptr) {
  int n = 0, v = 0;
  // Reading stops at maxDigits even when more digits follow. With maxDigits 4, "20210" reads 2021
  // and leaves i on the last 0, and the caller's digit-count check decides what that means.
  while (i < s.size() && IsDigit(s[i]) && n < maxDigits) {
    v = v * 10 + (s[i] - '0');
    ++i;
    ++n;
  }
  if (digits) *digits = n;
  out = v;
  return n > 0;
}

void SkipBlanks(std::string_view s, std::size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
}

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[month - 1];
}

bool Valid(const Parts& p) {
  // The month range is tested before DaysInMonth is called, and && short-circuits, so the table is
  // never indexed outside 1..12. Hour 24 and second 60 pass here so that ParseFeedDate can fold
  // them.
  return p.year >= 1970 && p.year <= 2999 && p.month >= 1 && p.month <= 12 && p.day >= 1 &&
         p.day <= DaysInMonth(p.year, p.month) && p.hour >= 0 && p.hour <= 24 && p.minute >= 0 && p.minute < 60 &&
         p.second >= 0 && p.second <= 60 && p.zoneMinutes > -24 * 60 && p.zoneMinutes < 24 * 60;
}

DateTime ToLocal(const Parts& p) {
  if (!p.hasZone) return DateTime::FromParts(p.year, p.month, p.day, p.hour, p.minute, p.second);
  std::tm utc{};
  utc.tm_year = p.year - 1900;
  utc.tm_mon = p.month - 1;
  utc.tm_mday = p.day;
  utc.tm_hour = p.hour;
  utc.tm_min = p.minute;
  utc.tm_sec = p.second;
  // timegm reads the fields as UTC, and subtracting the offset gives the true UTC instant. For
  // example, 17:45 +0800 becomes 09:45 UTC, which localtime_r then shows in this machine's zone.
  const std::time_t when = timegm(&utc) - static_cast<std::time_t>(p.zoneMinutes) * 60;
  std::tm local{};
  localtime_r(&when, &local);
  return DateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                             local.tm_sec);
}

// "+0800", "+08:00", "-05", "Z", "GMT", "UT", "UTC", the RFC 822 zone names and the
// military letters; false when something else is written there.
bool ReadZone(std::string_view s, std::size_t& i, Parts& p) {
  SkipBlanks(s, i);
  if (i >= s.size()) return true;
  if (s[i] == '+' || s[i] == '-') {
    const int sign = s[i] == '+' ? 1 : -1;
    ++i;
    int hh = 0, mm = 0, digits = 0;
    // The hour needs exactly two digits, so "+8" is refused. Minutes are optional, with or without
    // a colon: "+0800" reads hh 08 and then mm 00.
    if (!ReadNumber(s, i, 2, hh, &digits) || digits != 2) return false;
    if (i < s.size() && s[i] == ':') ++i;
    if (i < s.size() && IsDigit(s[i]) && !ReadNumber(s, i, 2, mm)) return false;
    p.hasZone = true;
    p.zoneMinutes = sign * (hh * 60 + mm);
    return true;
  }
  // Only letters are collected, lowered, so "GMT" and "gmt" match. An empty or unknown name finds
  // no entry and still returns true, leaving the time unzoned.
  std::string name;
  while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) name += bytetext::LowerAscii(s[i++]);
  static const struct {
    const char* name;
    int hours;
  } kZones[] = {{"z", 0},   {"gmt", 0}, {"ut", 0},  {"utc", 0}, {"est", -5}, {"edt", -4}, {"cst", -6},
                {"cdt", -5}, {"mst", -7}, {"mdt", -6}, {"pst", -8}, {"pdt", -7}};
  for (const auto& zone : kZones) {
    if (name == zone.name) {
      p.hasZone = true;
      p.zoneMinutes = zone.hours * 60;
      return true;
    }
  }
  return true;  // a zone name nobody agrees on: the time is read as local time
}

bool ReadClock(std::string_view s, std::size_t& i, Parts& p) {
  // Hours and minutes are required and seconds are optional. A fraction of a second is skipped,
  // not rounded.
  if (!ReadNumber(s, i, 2, p.hour) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!ReadNumber(s, i, 2, p.minute)) return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!ReadNumber(s, i, 2, p.second)) return false;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {  // fractions of a second
      ++i;
      while (i < s.size() && IsDigit(s[i])) ++i;
    }
  }
  return true;
}

int MonthOfName(std::string_view word) {
  static const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                  "jul", "aug", "sep", "oct", "nov", "dec"};
  // Only the first three letters count, so "September" and "Sept" both give 9.
  if (word.size() < 3) return 0;
  const std::string lower = bytetext::LowerAsciiText(word.substr(0, 3));
  for (int m = 0; m < 12; ++m)
    if (lower == kMonths[m]) return m + 1;
  return 0;
}

// [Day,] DD Mon YYYY HH:MM[:SS] [zone]
std::optional<Parts> ReadRfc822(std::string_view s) {
  std::size_t i = 0;
  SkipBlanks(s, i);
  // A leading word is taken as the weekday and ignored, without checking its spelling.
  if (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) {  // the day of the week
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    if (i < s.size() && s[i] == ',') ++i;
    SkipBlanks(s, i);
  }
  Parts p;
  // The day, the month name and the year may be separated by spaces or dashes, so "19-Aug-2021"
  // reads like "19 Aug 2021".
  if (!ReadNumber(s, i, 2, p.day)) return std::nullopt;
  while (i < s.size() && (s[i] == ' ' || s[i] == '-')) ++i;
  const std::size_t word = i;
  while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
  p.month = MonthOfName(s.substr(word, i - word));
  if (p.month == 0) return std::nullopt;
  while (i < s.size() && (s[i] == ' ' || s[i] == '-')) ++i;
  int digits = 0;
  if (!ReadNumber(s, i, 4, p.year, &digits) || (digits != 2 && digits != 4)) return std::nullopt;
  // Two-digit years pivot at 70: "21" gives 2021, and "99" gives 1999.
  if (digits == 2) p.year += p.year < 70 ? 2000 : 1900;
  SkipBlanks(s, i);
  // The time is optional. Without one, the parts keep 00:00:00 and have no zone.
  if (i < s.size() && IsDigit(s[i])) {
    if (!ReadClock(s, i, p)) return std::nullopt;
    if (!ReadZone(s, i, p)) return std::nullopt;
  }
  return p;
}

// YYYY-MM-DD[(T| )HH:MM[:SS[.f]]][zone]; "/" is taken for "-" as well.
std::optional<Parts> ReadIso8601(std::string_view s) {
  std::size_t i = 0;
  SkipBlanks(s, i);
  Parts p;
  int digits = 0;
  // Exactly four year digits are needed, so "19 Aug 2021" fails here and is left to ReadRfc822.
  if (!ReadNumber(s, i, 4, p.year, &digits) || digits != 4) return std::nullopt;
  if (i >= s.size() || (s[i] != '-' && s[i] != '/')) return std::nullopt;
  const char separator = s[i++];
  if (!ReadNumber(s, i, 2, p.month)) return std::nullopt;
  // Month and day must use the same separator, so "2021-08/19" fails.
  if (i >= s.size() || s[i] != separator) return std::nullopt;
  ++i;
  if (!ReadNumber(s, i, 2, p.day)) return std::nullopt;
  // A date alone is accepted and reads as local midnight.
  if (i < s.size() && (s[i] == 'T' || s[i] == 't' || s[i] == ' ')) {
    ++i;
    SkipBlanks(s, i);
    if (i < s.size() && IsDigit(s[i])) {
      if (!ReadClock(s, i, p)) return std::nullopt;
      if (!ReadZone(s, i, p)) return std::nullopt;
    }
  }
  return p;
}

}  // namespace

std::optional<DateTime> ParseFeedDate(std::string_view text) {
  // Texts over 200 bytes are refused before any parsing.
  if (text.size() > 200) return std::nullopt;
  // Strings that ISO reading rejects are retried as RFC 822.
  std::optional<Parts> parts = ReadIso8601(text);
  if (!parts) parts = ReadRfc822(text);
  if (!parts || !Valid(*parts)) return std::nullopt;
  if (parts->hour == 24) {
    if (parts->minute != 0 || parts->second != 0) return std::nullopt;
    // 24:00:00 becomes 23:59:59 of the same date, not midnight of the next one.
    parts->hour = 23;
    parts->minute = 59;
    parts->second = 59;
  }
  // A leap second becomes second 59 of the same minute.
  if (parts->second == 60) parts->second = 59;
  return ToLocal(*parts);
}
