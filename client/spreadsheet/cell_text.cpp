#include "client/spreadsheet/cell_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

NumberLook LookOfFormatCode(std::string_view code) {
  std::string lower;
  for (char c : code) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (lower.rfind("general", 0) == 0) return NumberLook::Plain;
  bool year = false, day = false, month = false, hour = false, second = false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    const char c = lower[i];
    if (c == ';') break;   // only the section for positive numbers
    if (c == '"') {
      const std::size_t end = lower.find('"', i + 1);
      if (end == std::string::npos) break;
      i = end;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;                 // the next character is shown as it is, or is padding
    } else if (c == '[') {
      const std::size_t end = lower.find(']', i + 1);
      if (end == std::string::npos) break;
      // Elapsed time "[h]:mm", "[mm]:ss"; colours, locales and conditions do not count.
      const std::string inside = lower.substr(i + 1, end - i - 1);
      if (!inside.empty() && inside.find_first_not_of("hms") == std::string::npos) hour = true;
      i = end;
    } else if (lower.compare(i, 5, "am/pm") == 0) {
      i += 4;
    } else if (lower.compare(i, 3, "a/p") == 0) {
      i += 2;
    } else if (c == 'e' && i + 1 < lower.size() && (lower[i + 1] == '+' || lower[i + 1] == '-')) {
      return NumberLook::Plain;   // exponent of "0.00E+00"
    } else {
      switch (c) {
        case 'y': case 'e': year = true; break;   // "e": era year of East Asian formats
        case 'd': day = true; break;
        case 'm': month = true; break;
        case 'h': hour = true; break;
        case 's': second = true; break;
        case '0': case '#': case '?':
          if (!year && !day && !month && !hour && !second) return NumberLook::Plain;
          break;
        default: break;
      }
    }
  }
  // "m" is the month unless hours or seconds stand beside it without a year or day.
  if (year || day || (month && !hour && !second)) return NumberLook::Date;
  if (hour || second || month) return NumberLook::Time;
  return NumberLook::Plain;
}

NumberLook LookOfBuiltInFormat(int id) {
  if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
      (id >= 50 && id <= 58))
    return NumberLook::Date;
  if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47)) return NumberLook::Time;
  return NumberLook::Plain;
}

std::string NumberText(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";   // -0 as well
  // Spreadsheet programs show a number with at most 15 significant digits, so a
  // formula's 179.02499999999998 reads 179.025; written out in full, never in exponent
  // form, without trailing zeros.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  if (r.ec != std::errc()) return {};
  const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));   // "-1.23450000000000e+02"
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c >= '0' && c <= '9') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exponent = 0;
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  std::string out = value < 0 ? "-" : "";
  if (exponent < 0) {
    out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out += digits + std::string(whole - digits.size(), '0');
    } else {
      out += digits.substr(0, whole) + "." + digits.substr(whole);
    }
  }
  return out;
}

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

std::string SerialText(double serial, bool system1904, NumberLook look) {
  if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) return NumberText(serial);
  const long long seconds = std::llround(serial * 86400.0);
  const long long day = seconds / 86400;
  const int second = static_cast<int>(seconds % 86400);
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
  if (look == NumberLook::Time && day == 0) return time;
  char date[32];
  if (!system1904 && day == 60) {
    // The 1900 system counts a 29 February 1900 that never was.
    std::snprintf(date, sizeof date, "1900-02-29");
  } else {
    // 1900 system: serial 1 is 1900-01-01 (0 shows as 1899-12-31); from 61 on one less
    // for the day that never was. 1904 system: serial 0 is 1904-01-01.
    const long long base = system1904 ? DaysFromCivil(1904, 1, 1) : DaysFromCivil(1899, 12, day < 60 ? 31 : 30);
    int y, m, d;
    CivilFromDays(base + day, y, m, d);
    if (y > 9999) return NumberText(serial);
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", y, m, d);
  }
  return second ? std::string(date) + " " + time : std::string(date);
}

std::string CellNumberText(double value, NumberLook look, bool system1904) {
  return look == NumberLook::Plain ? NumberText(value) : SerialText(value, system1904, look);
}
