/*
 * Converts one stored value of a record set into the type the caller asks for. Each As method
 * looks at which alternative the raw variant holds (nothing, a 64-bit integer, a double or text)
 * and converts from that, so a column reads alike whether it was stored as text or as a number.
 * Text becomes a number only when ParseNumber accepts it, and null or rejected text reads as 0. A
 * field flagged isDate_ formats its value as a date-time.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "common/store/recordset.h"

namespace {

// Accepts text only when strtod consumes it up to trailing spaces: "12.5 " gives 12.5, while
// "12abc" and "" give false, and the callers then return 0.
bool ParseNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  while (end && *end == ' ') ++end;
  return end && *end == '\0' && end != s.c_str();
}

}  // namespace

bool Field::IsNull() const { return value_->isNull(); }

std::string Field::AsString() const {
  const auto& raw = value_->raw();
  if (std::holds_alternative<std::monostate>(raw)) return {};
  if (auto i = std::get_if<std::int64_t>(&raw)) return std::to_string(*i);
  if (auto d = std::get_if<double>(&raw)) {
    if (isDate_) return FormatDateTime(DateTime{*d});
    char buf[64];
    // %.15g keeps at most 15 significant digits, so 0.1 prints as "0.1" rather than its 17-digit
    // form, and 3.0 prints as "3".
    std::snprintf(buf, sizeof buf, "%.15g", *d);
    return buf;
  }
  const std::string& s = std::get<std::string>(raw);
  // Stored date-times always carry the time; the formatter leaves it out at midnight.
  if (isDate_ && s.size() == 19 && s[4] == '-' && s[7] == '-' && s.compare(10, 9, " 00:00:00") == 0)
    return s.substr(0, 10);
  return s;
}

std::int64_t Field::AsInt64() const {
  const auto& raw = value_->raw();
  if (auto i = std::get_if<std::int64_t>(&raw)) return *i;
  // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3, for doubles and for
  // parsed text alike.
  if (auto d = std::get_if<double>(&raw)) return std::llround(*d);
  if (auto s = std::get_if<std::string>(&raw)) {
    double d;
    if (ParseNumber(*s, d)) return std::llround(d);
  }
  return 0;
}

// Narrows the 64-bit result; only values within int's range come through unchanged.
int Field::AsInt() const { return static_cast<int>(AsInt64()); }

double Field::AsDouble() const {
  const auto& raw = value_->raw();
  if (auto i = std::get_if<std::int64_t>(&raw)) return static_cast<double>(*i);
  if (auto d = std::get_if<double>(&raw)) return *d;
  if (auto s = std::get_if<std::string>(&raw)) {
    double d;
    if (ParseNumber(*s, d)) return d;
  }
  return 0;
}

bool Field::AsBool() const {
  const auto& raw = value_->raw();
  if (auto i = std::get_if<std::int64_t>(&raw)) return *i != 0;
  if (auto d = std::get_if<double>(&raw)) return *d != 0;
  // Text is true only as "true" in any letter case, "1" or "-1"; "yes" and "2" are false.
  if (auto s = std::get_if<std::string>(&raw)) return strcasecmp(s->c_str(), "true") == 0 || *s == "-1" || *s == "1";
  return false;
}

// A number is taken as the DateTime's value unchanged; text is passed to ParseDateTime, and
// whatever it leaves in t is returned; null gives a default-constructed DateTime.
DateTime Field::AsDateTime() const {
  const auto& raw = value_->raw();
  if (auto i = std::get_if<std::int64_t>(&raw)) return DateTime{static_cast<double>(*i)};
  if (auto d = std::get_if<double>(&raw)) return DateTime{*d};
  DateTime t;
  if (auto s = std::get_if<std::string>(&raw)) ParseDateTime(*s, t);
  return t;
}
