#pragma once
// Finding the date an article page was written.
#include <string>
#include <string_view>

// The first date-like text (years 2010 to 2099, year-month-day in figures or Chinese
// numerals, an optional time) that is not more than a day ahead, as "y-m-d[ h:m[:s]]";
// "" when there is none. Looks at no more than 500 windows of 50 bytes, pausing
// `pauseMs` before each, `pauseBudgetMs` at most in all.
std::string FindDate(std::string_view plain, int pauseMs = 1, int pauseBudgetMs = 200);
