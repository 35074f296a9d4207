#pragma once
// What an archive holds, as the plans weigh it (file or server alike), and what of it a
// statement's conditions leave to read.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/store/plans/statement.h"
#include "common/store/plans/words.h"

namespace fulltext::detail {

using Clock = std::chrono::steady_clock;
constexpr auto kFresh = std::chrono::seconds(60);
// An entry of the time index costs about this share of reading an item.
constexpr double kItemReadsPerEntry = 30;

struct Archive {
  double rows = 0;                 // items (by their ids)
  double firstDay = 0, lastDay = 0;  // oldest and newest dtime, in days
  Clock::time_point at;
};
struct WordCount {
  std::int64_t count = 0;  // exact when not above `bound`
  std::int64_t bound = 0;
  Clock::time_point at;
};

double Days(const std::string& text);

// ---- The rows the statement's other conditions leave to read.

// The dates the statement's dtime conditions allow, in days.
void DateRange(const Statement& st, double& from, double& to);

// The "limit" of the select that the token `at` stands in; 0 for none.
double LimitAfter(const Statement& st, size_t at);

// The part of the archive the date range holds (1 without dates or times).
double RangeShare(const Archive& a, double from, double to);

// Up to how many items holding the word the index is the cheaper way: below the
// items of the date range (which the time index would read one by one), and for a
// statement that stops after `limit` rows below what the walk in time order reads to
// find them (limit x items / matches).
std::int64_t IndexBound(const Archive& a, double share, double limit);

// The kept-count queries of the one keyword or category a statement names
// (keyword='...', clsid=n, cls='...'): each the query up to its value, and the token of
// the statement's value. None for another family than the items.
struct NamedCount {
  const char* query;
  size_t value;
};
std::vector<NamedCount> NamedCounts(const Statement& st, const Family& family);

}  // namespace fulltext::detail
