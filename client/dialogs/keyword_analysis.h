#pragma once
// The numbers behind the keyword analysis window: a ranking of keywords by the
// items they collected in a date range, and one keyword's day-by-day counts.
// Plain code over the store, so it runs without the window.
#include <functional>
#include <string>
#include <vector>

#include "common/core/datetime.h"

class Connection;

struct KindCounts {
  int news = 0;   // newstype '新闻'
  int weibo = 0;  // newstype '微博'
  int other = 0;  // every other kind
  int total = 0;
};

struct RankingRow {
  std::string keyword;
  KindCounts counts;
};

struct TrendPoint {
  DateTime day;
  KindCounts counts;
};

// The order clause the window opens with.
extern const char* const kRankingDefaultOrder;

// The ranking statement for items dated from `from` up to the end of day `to`.
std::string RankingSql(DateTime from, DateTime to, const std::string& orderClause);
std::vector<RankingRow> RankKeywords(Connection& db, DateTime from, DateTime to, const std::string& orderClause);

// Whole days between the two dates (to - from), the count the chart title and
// the number of day queries derive from.
int DaySpan(DateTime from, DateTime to);

// One aggregate query per day from (to - n) to `to`, ascending, where n = DaySpan.
// `afterEachDay` runs after every day query (the window lets pending events run).
// A failing day query ends the walk with the points gathered so far.
std::vector<TrendPoint> KeywordTrend(Connection& db, const std::string& keyword, DateTime from, DateTime to,
                                     const std::function<void()>& afterEachDay = {});

// The label of a day under the chart: "MM-DD".
std::string DayLabel(DateTime day);

// "[keyword]N天走势" with N = DaySpan + 1.
std::string TrendTitle(const std::string& keyword, DateTime from, DateTime to);
