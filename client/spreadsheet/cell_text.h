#pragma once
// How a number cell reads to a person looking at the sheet, shared by every
// workbook reader: numbers with at most 15 significant digits, as spreadsheet
// programs show them, never in exponent form, dates as "yyyy-mm-dd" (with
// " hh:mm:ss" when they carry a time), times as "hh:mm:ss".
#include <string>
#include <string_view>

// What a cell's number format makes of its value.
enum class NumberLook { Plain, Date, Time };

// The look of a number format code such as "0.00", "yyyy-mm-dd" or
// "[$-804]yyyy\"年\"m\"月\"d\"日\";@": a date when it shows a year, month or
// day, a time when it shows only hours, minutes or seconds. Quoted text,
// escaped characters and bracketed parts do not count.
NumberLook LookOfFormatCode(std::string_view code);
// The look of a built-in format number (0 to 163) that a workbook may use
// without spelling out its code, the East Asian date formats included.
NumberLook LookOfBuiltInFormat(int id);

// The number as a person reads it: 10 -> "10", 13800138000 -> "13800138000",
// 0.1 -> "0.1", -2.5 -> "-2.5", 179.02499999999998 -> "179.025".
std::string NumberText(double value);
// A date serial of the 1900 or 1904 date system as "yyyy-mm-dd", with
// " hh:mm:ss" when its time is not midnight; a Time look gives "hh:mm:ss".
// Serials outside the years 1900 to 9999 come back as NumberText.
std::string SerialText(double serial, bool system1904, NumberLook look);
// Plain numbers as NumberText, dates and times as SerialText.
std::string CellNumberText(double value, NumberLook look, bool system1904);
