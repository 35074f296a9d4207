// Date-times stated in page and feed metadata, read into local time (the tests run
// with the local zone of China, eight hours east of UTC).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "common/core/datetime.h"
#include "common/text/stated_time.h"
#include "tests/support/local_zone.h"

namespace {

struct StatedCase {
  const char* written;
  const char* expected;  // "yyyy-mm-dd hh:mm:ss", or "" for none
};

class ParseStatedTimeTable : public ::testing::TestWithParam<StatedCase> {
 protected:
  LocalZone zone{"CST-8"};
};

TEST_P(ParseStatedTimeTable, ReadsLocalTime) {
  const StatedCase& c = GetParam();
  const std::optional<DateTime> t = ParseStatedTime(c.written);
  EXPECT_EQ(t ? FormatDateTimeFull(*t) : std::string(), c.expected) << c.written;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ParseStatedTimeTable,
    ::testing::Values(
        StatedCase{"2019-09-07T16:28:35+08:00", "2019-09-07 16:28:35"},
        StatedCase{"2018-07-31T08:19:35Z", "2018-07-31 16:19:35"},
        StatedCase{"2019-09-07T23:30:00-05:00", "2019-09-08 12:30:00"},
        StatedCase{"2019-12-31T20:00:00+0000", "2020-01-01 04:00:00"},
        StatedCase{"2019-09-07T16:28:35.123+08", "2019-09-07 16:28:35"},
        StatedCase{"2018-02-21T18:03:00", "2018-02-21 18:03:00"},
        StatedCase{"2018-02-21 18:03", "2018-02-21 18:03:00"},
        StatedCase{" 2016/03/19 08:15 ", "2016-03-19 08:15:00"},
        StatedCase{"2021-1-9 7:05", "2021-01-09 07:05:00"},
        StatedCase{"2022-01-28", "2022-01-28 00:00:00"},
        StatedCase{"20190907", "2019-09-07 00:00:00"},
        StatedCase{"2019-02-29T10:00:00", ""},
        StatedCase{"2019-09-07T25:00:00", ""},
        StatedCase{"2019-09-07T10:00:00+08:00 extra", ""},
        StatedCase{"2019-09-07T10", ""},
        StatedCase{"Sat, 07 Sep 2019 16:28:35 +0800", ""},
        StatedCase{"", ""}));

// Date-time texts have four-digit years: a time whose local form would leave them is
// refused, whichever way the zone moves it; the last and first seconds that stay are read.
INSTANTIATE_TEST_SUITE_P(
    YearRange, ParseStatedTimeTable,
    ::testing::Values(StatedCase{"9999-12-31T23:59:59-12:00", ""},
                      StatedCase{"9999-12-31T16:00:00Z", ""},
                      StatedCase{"9999-12-31T15:59:59Z", "9999-12-31 23:59:59"},
                      StatedCase{"9999-12-31T23:59:59+08:00", "9999-12-31 23:59:59"},
                      StatedCase{"0001-01-01T00:00:00+14:00", ""},
                      StatedCase{"0001-01-01T00:00:00+08:00", "0001-01-01 00:00:00"},
                      StatedCase{"0000-06-01", ""},
                      StatedCase{"0000-12-31T23:00:00-01:00", "0001-01-01 08:00:00"}));

}  // namespace
