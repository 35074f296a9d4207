// Date-time text, ages such as "3小时前" and finding the first date in a text.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/core/datetime.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/text/dates.h"

namespace {

// expected holds the bytes the tested function returns, which is GBK wherever the input is a _gbk
// literal.
struct DateCase {
  std::string text, expected;
};

// The result keeps the figures as written, with no zero padding, and joins date parts with '-'. A
// time is kept only when it follows the date. Years before 2010 give no match. Trailing separators
// after the time are dropped.
TEST(TextDates, NormaliseDateFindsTheFirstDateAsWritten) {
  const std::vector<DateCase> cases = {
      {"发布时间：2013年9月20日 14:28"_gbk, "2013-9-20 14:28"},
      {"2025.03.02", "2025-03-02"},
      {"2024/1/5", "2024-1-5"},
      {"来源：新华网　2024年01月05日10:30　编辑：张三"_gbk, "2024-01-05 10:30"},
      {"<span>2023-05-06 08:00:00</span>", "2023-05-06 08:00:00"},
      {"更新于2031年12月1日"_gbk, "2031-12-1"},
      {"2019、3、4"_gbk, "2019-3-4"},
      {"2013-9-20 14:28:", "2013-9-20 14:28"},  // trailing separators go
      {"电话2013456 日期 2014-02-03"_gbk, "2014-02-03"},  // a "201" that begins no date is skipped
      {"2013-13-45 then 2015-1-2", "2015-1-2"},  // no real date: the search goes on
      {"2009-05-06", ""},  // before 2010
      {"2000年1月1日"_gbk, ""},
      {"今天天气不错"_gbk, ""},
      {"", ""},
      {"20", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseDate(c.text), c.expected) << c.text;
}

class RelativeTimeTest : public ::testing::Test {
 protected:
  // The clock is fixed at 2024-03-05 10:00:00 so each age has one answer. For example, "11小时前" is
  // 10:00 minus 11 hours, which is 23:00 on the day before. TearDown clears the fixed time so
  // later tests see the real clock.
  void SetUp() override { SetFixedNow(DateTime::FromParts(2024, 3, 5, 10, 0, 0)); }
  void TearDown() override { ClearFixedNow(); }
};

TEST_F(RelativeTimeTest, AgesBecomeDateTimes) {
  const std::vector<DateCase> cases = {
      {"3小时前"_gbk, "2024-03-05 07:00:00"},
      {"5分钟前"_gbk, "2024-03-05 09:55:00"},
      {" 12 分钟前"_gbk, "2024-03-05 09:48:00"},
      {"2天前"_gbk, "2024-03-03 10:00:00"},
      {"11小时前"_gbk, "2024-03-04 23:00:00"},  // across midnight
      {"10秒前"_gbk, "2024-03-05 10:00:00"},
      {"昨天 08:00"_gbk, "昨天 08:00"_gbk},  // none of the unit words: unchanged
      {"2024-03-01", "2024-03-01"},
  };
  for (const auto& c : cases) EXPECT_EQ(RelativeTime(c.text), c.expected) << c.text;
}

TEST_F(RelativeTimeTest, ANumberThatDoesNotParseRaises) {
  // Text before the number, or no number at all, makes RelativeTime throw instead of returning the
  // text unchanged.
  EXPECT_THROW(RelativeTime("约3小时前"_gbk), std::invalid_argument);
  EXPECT_THROW(RelativeTime("分钟前"_gbk), std::invalid_argument);
}

TEST(DateTimeText, FormatLeavesOutMidnight) {
  // FormatDateTime omits the time only at exactly 00:00:00; one second later the full time is
  // written. FormatDateTimeFull always writes all six fields.
  EXPECT_EQ(FormatDateTime(DateTime::FromParts(2024, 3, 5)), "2024-03-05");
  EXPECT_EQ(FormatDateTime(DateTime::FromParts(2024, 3, 5, 0, 0, 1)), "2024-03-05 00:00:01");
  EXPECT_EQ(FormatDateTime(DateTime::FromParts(2024, 12, 31, 23, 59, 59)), "2024-12-31 23:59:59");
  EXPECT_EQ(FormatDateTimeFull(DateTime::FromParts(2024, 3, 5)), "2024-03-05 00:00:00");
}

struct ParseCase {
  std::string text;
  bool ok;
  std::string full;  // FormatDateTimeFull of the parsed value
};

// Single-digit month and day are accepted, and blanks around the text are too. 2024-02-29 parses
// but 2023-02-29 does not, an hour needs its minutes, 24:00 is rejected, and trailing text fails
// the whole parse.
TEST(DateTimeText, ParseTakesAnOptionalTimeWithOptionalSeconds) {
  const std::vector<ParseCase> cases = {
      {"2013-9-20", true, "2013-09-20 00:00:00"},
      {"2013-09-20 14:28", true, "2013-09-20 14:28:00"},
      {"2013-09-20 14:28:05", true, "2013-09-20 14:28:05"},
      {" 2024-02-29 ", true, "2024-02-29 00:00:00"},
      {"2023-02-29", false, ""},
      {"2013/09/20", false, ""},
      {"2013-09-20 14", false, ""},
      {"2013-09-20 24:00", false, ""},
      {"2013-09-20 14:28 x", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    // t is read only when parsing succeeds, so its value after a failure is never relied on.
    DateTime t;
    EXPECT_EQ(ParseDateTime(c.text, t), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(FormatDateTimeFull(t), c.full) << c.text;
  }
}

}  // namespace
