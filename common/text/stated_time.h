#pragma once
// Date-times as pages and feeds state them in their metadata, for machines rather
// than readers: ISO 8601 ("2019-09-07T16:28:35+08:00", "2018-07-31T08:19:35Z",
// "2018-02-21T18:03:00", fractions of a second, "+0800") and the looser forms
// sites write in the same places ("2018-02-21 18:03", "2016/03/19 08:15",
// "2022-01-28", "20190907").
#include <optional>
#include <string_view>

#include "common/core/datetime.h"

// The local date-time the text states: a time with a zone (an offset or "Z") is
// converted to the local time zone, a time without one is taken as local. nullopt
// when the text is no such date-time, names no real date, carries anything after it
// but blanks, or falls outside the years 0001 to 9999 (also once converted to local time).
std::optional<DateTime> ParseStatedTime(std::string_view text);
