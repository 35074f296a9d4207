// Number cells read as a person sees them in the sheet, whatever reader found them.
#include <gtest/gtest.h>

#include <string>

#include "client/spreadsheet/cell_text.h"

namespace {

// Whole numbers print with every digit and no exponent or decimal point, even an eleven-digit
// phone number or 1e20. Negative zero prints as "0". Fractions keep at most fifteen significant
// digits, so 14.754317602356753 rounds its sixteenth digit into "14.7543176023568".
TEST(CellText, NumbersReadAsThePersonSeesThem) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {10, "10"},
      {13800138000, "13800138000"},
      {2000000000, "2000000000"},
      {11111111111, "11111111111"},
      {-42, "-42"},
      {0, "0"},
      {-0.0, "0"},
      {1e20, "100000000000000000000"},
      {0.1, "0.1"},
      {6190718.68, "6190718.68"},
      {14.754317602356753, "14.7543176023568"},
      {0.001, "0.001"},
      {-2.5, "-2.5"},
      {1.0 / 3, "0.333333333333333"},
  };
  // The expected text is streamed into the failure message, so a failing row names itself.
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.text;
}

// Each value is rounded to fifteen significant digits and trailing zeros are dropped. For example,
// 0.1 + 0.2 is 0.30000000000000004, whose first fifteen digits give 0.300000000000000 and so
// "0.3". Past fifteen digits the rest are written as zeros. Tiny values are written out in
// positional form, down to the smallest subnormal after 323 zeros.
TEST(CellText, NumbersShowFifteenSignificantDigitsAsSpreadsheetProgramsDo) {
  const struct {
    double value;
    std::string text;
  } cases[] = {
      {179.02499999999998, "179.025"},       // a formula's 179.025
      {0.1 + 0.2, "0.3"},
      {1 - 0.9, "0.1"},
      {-1234.5678 * 3, "-3703.7034"},
      {123456789012345.6, "123456789012346"},  // the 16th digit rounds the 15th
      {123456789012345678.0, "123456789012346000"},
      {999999999999999.9, "1000000000000000"},
      {0.000123456789012345678, "0.000123456789012346"},
      {1e-20, "0.00000000000000000001"},
      {5e-324, "0." + std::string(323, '0') + "494065645841247"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.text;
}

// In the 1900 system serial 1 is 1900-01-01 and serial 60 is a 29 February that 1900 did not have,
// so serials from 61 on are one past a plain day count. The 1904 system puts the same serial 1462
// days later. The fraction is the time of day: 0.75 is 18:00:00, and 45000.999999 is under a tenth
// of a second before midnight, so it rounds into the next day. Serials below zero or past 2958465
// fall back to the number.
TEST(CellText, DateSerialsOfBothDateSystems) {
  const struct {
    double serial;
    bool system1904;
    NumberLook look;
    const char* text;
  } cases[] = {
      {39448, false, NumberLook::Date, "2008-01-01"},
      {1, false, NumberLook::Date, "1900-01-01"},
      {59, false, NumberLook::Date, "1900-02-28"},
      {60, false, NumberLook::Date, "1900-02-29"},   // the day the 1900 system counts that never was
      {61, false, NumberLook::Date, "1900-03-01"},
      {37673, true, NumberLook::Date, "2007-02-22"},
      {37673, false, NumberLook::Date, "2003-02-21"},
      {39448.75, false, NumberLook::Date, "2008-01-01 18:00:00"},
      {45000.999999, false, NumberLook::Date, "2023-03-16"},   // rounds to the next midnight
      {0.5, false, NumberLook::Time, "12:00:00"},
      {2958465, false, NumberLook::Date, "9999-12-31"},
      {2958466, false, NumberLook::Date, "2958466"},   // past the last day: shown as the number
      {-1, false, NumberLook::Date, "-1"},
      {39448, false, NumberLook::Plain, "39448"},
  };
  for (const auto& c : cases) EXPECT_EQ(CellNumberText(c.serial, c.look, c.system1904), c.text) << c.text;
}

// Quoted literals such as "Day", colour tags and the E of scientific notation leave a code Plain.
// Locale and numeral tags like [$-804] and [DBNum1], and Chinese literals between y, m and d,
// still leave it a Date. Codes with hours, minutes or seconds and no date part are Time.
TEST(CellText, FormatCodesThatShowDatesOrTimes) {
  const struct {
    const char* code;
    NumberLook look;
  } cases[] = {
      {"General", NumberLook::Plain},
      {"0.00", NumberLook::Plain},
      {"#,##0", NumberLook::Plain},
      {"0.00E+00", NumberLook::Plain},
      {"@", NumberLook::Plain},
      {"\"Day\" 0", NumberLook::Plain},
      {"[Red]0.00;[Blue]-0.00", NumberLook::Plain},
      {"yyyy-mm-dd", NumberLook::Date},
      {"m/d/yy h:mm", NumberLook::Date},
      {"dd/mm/yyyy;@", NumberLook::Date},
      {"yyyy\"年\"m\"月\"d\"日\"", NumberLook::Date},
      {"[$-804]yyyy\"年\"m\"月\"d\"日\";@", NumberLook::Date},
      {"[DBNum1][$-804]m\"月\"d\"日\"", NumberLook::Date},
      {"mmm-yy", NumberLook::Date},
      {"dddd", NumberLook::Date},
      {"h:mm:ss", NumberLook::Time},
      {"h:mm AM/PM", NumberLook::Time},
      {"[h]:mm:ss", NumberLook::Time},
      {"mm:ss.0", NumberLook::Time},
      {"ge.m.d", NumberLook::Date},
  };
  for (const auto& c : cases) EXPECT_EQ(LookOfFormatCode(c.code), c.look) << c.code;
  // Built-in formats are known by number alone, since a style may name one without the workbook
  // writing its code.
  EXPECT_EQ(LookOfBuiltInFormat(14), NumberLook::Date);
  EXPECT_EQ(LookOfBuiltInFormat(22), NumberLook::Date);
  EXPECT_EQ(LookOfBuiltInFormat(31), NumberLook::Date);   // East Asian "yyyy年m月d日"
  EXPECT_EQ(LookOfBuiltInFormat(20), NumberLook::Time);
  EXPECT_EQ(LookOfBuiltInFormat(0), NumberLook::Plain);
  EXPECT_EQ(LookOfBuiltInFormat(49), NumberLook::Plain);
}

}  // namespace
