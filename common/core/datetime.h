#pragma once
// Local date-times as the programs use them: a count of days since 1899-12-30
// with the time of day as the fraction (the database engine's own date value).
// Whole days can be added and subtracted directly ("now - 15").
#include <string>
#include <string_view>

struct DateTime {
  double days = 0;

  static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  void ToParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const;

  DateTime AddDays(double n) const { return {days + n}; }
  DateTime AddHours(double n) const { return {days + n / 24.0}; }
  DateTime AddMinutes(double n) const { return {days + n / 1440.0}; }
  DateTime AddSeconds(double n) const { return {days + n / 86400.0}; }
  DateTime DateOnly() const;  // midnight of the same day
  // Seconds from this moment to `later` (negative when `later` is earlier).
  double SecondsTo(DateTime later) const { return (later.days - days) * 86400.0; }

  friend bool operator<(DateTime a, DateTime b) { return a.days < b.days; }
  friend bool operator>(DateTime a, DateTime b) { return a.days > b.days; }
  friend bool operator<=(DateTime a, DateTime b) { return a.days <= b.days; }
  friend bool operator>=(DateTime a, DateTime b) { return a.days >= b.days; }
  friend bool operator==(DateTime a, DateTime b);
};

// The programs' fixed formatter: "yyyy-mm-dd hh:mm:ss", the time left out when exactly midnight.
std::string FormatDateTime(DateTime t);
// Always with the time: "yyyy-mm-dd hh:mm:ss" (heartbeat, stored date-times).
std::string FormatDateTimeFull(DateTime t);
// "yyyy-mm-dd".
std::string FormatDate(DateTime t);
// "yyyy-mm-dd hh:mm".
std::string FormatDateTimeMinutes(DateTime t);
// "hh:mm:ss".
std::string FormatTime(DateTime t);

// Parses year-month-day with "-" and an optional time of hours and minutes with
// optional seconds, separated by ":". Surrounding blanks are allowed. Returns false
// (and leaves `out` alone) when the text is not such a date-time or names no real date.
bool ParseDateTime(std::string_view text, DateTime& out);
