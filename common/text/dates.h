#pragma once
// Turning the many ways pages write a time into the programs' date-time text.
#include <string>
#include <string_view>

// "3小时前" and friends -> "yyyy-mm-dd hh:mm:ss" relative to Now(); other text unchanged.
// Throws std::invalid_argument when the number before the unit word does not parse.
std::string RelativeTime(std::string_view timeText);
// The first date of the years 2010-2099 in any text, as written (with "-" and ":"), or "".
std::string NormaliseDate(std::string_view text);
