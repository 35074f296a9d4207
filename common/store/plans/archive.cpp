/*
 * Estimates for the plans how much of an archive a statement reads. The dtime conditions give a
 * day range, RangeShare turns that range into a share of the archive's span, and IndexBound turns
 * the share, the row count and any limit into the count of matching items below which the word
 * index is cheaper. NamedCounts finds keyword, cls or clsid equalities so a kept-count query can
 * be completed with the statement's value.
 */
#include "common/store/plans/archive.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/core/datetime.h"
#include "common/platform/clock.h"

namespace fulltext::detail {

// Text that does not parse gives day 0.
double Days(const std::string& text) {
  DateTime t;
  return ParseDateTime(text, t) ? t.days : 0;
}

void DateRange(const Statement& st, double& from, double& to) {
  from = -std::numeric_limits<double>::infinity();
  to = std::numeric_limits<double>::infinity();
  // The bound keeps the operator and value tokens in range; the jet_now form checks its further
  // tokens itself.
  for (size_t i = 0; i + 2 < st.size(); ++i) {
    if (!st.Is(i, "dtime")) continue;
    const bool after = st.Is(i + 1, ">") || st.Is(i + 1, ">=");
    const bool before = st.Is(i + 1, "<") || st.Is(i + 1, "<=");
    if (!after && !before) continue;
    double day = 0;
    if (st.KindAt(i + 2) == Kind::Str) {
      DateTime t;
      if (!ParseDateTime(st.Literal(i + 2), t)) continue;
      day = t.days;
    } else if (st.Is(i + 2, "jet_now") && st.Is(i + 3, "(")) {
      size_t k = i + 4;
      // For "jet_now ( - 3" the sign is -1, so the day is three days before now.
      const double sign = st.Is(k, "-") ? (++k, -1.0) : 1.0;
      if (k >= st.size() || st.KindAt(k) != Kind::Num) continue;
      day = Now().days + sign * std::atof(std::string(st.Text(k)).c_str());
    } else {
      continue;
    }
    // Several conditions narrow the range: from keeps the latest lower bound, to the earliest
    // upper.
    if (after) from = std::max(from, day);
    if (before) to = std::min(to, day);
  }
}

double LimitAfter(const Statement& st, size_t at) {
  int depth = 0;
  for (size_t k = at; k < st.size(); ++k) {
    if (st.Is(k, "(")) ++depth;
    // A ")" at depth 0 closes the enclosing select, so a limit past it is not taken.
    if (st.Is(k, ")") && depth-- == 0) break;
    if (depth == 0 && st.Is(k, "limit") && k + 1 < st.size() && st.KindAt(k + 1) == Kind::Num)
      return std::atof(std::string(st.Text(k + 1)).c_str());
  }
  return 0;
}

double RangeShare(const Archive& a, double from, double to) {
  // An archive spanning one day or none counts as wholly in range.
  if (a.lastDay <= a.firstDay) return 1;
  const double lo = std::max(from, a.firstDay), hi = std::min(to, a.lastDay);
  // With a span of 0 to 100 and from 50, lo is 50 and hi is 100, so the share is 0.5.
  return std::clamp((hi - lo) / (a.lastDay - a.firstDay), 0.0, 1.0);
}

std::int64_t IndexBound(const Archive& a, double share, double limit) {
  double bound = a.rows * share;
  // With 1,000,000 rows and limit 100, the bound is at most sqrt(1e8) = 10,000.
  if (limit > 0) bound = std::min(bound, std::sqrt(limit * a.rows));
  return std::max<std::int64_t>(1000, static_cast<std::int64_t>(bound));
}

std::vector<NamedCount> NamedCounts(const Statement& st, const Family& family) {
  std::vector<NamedCount> counts;
  if (&family != &kItems) return counts;
  for (size_t i = 0; i + 2 < st.size(); ++i) {
    // A name after "." (a qualified column) is skipped.
    if (!st.Is(i + 1, "=") || (i > 0 && st.Is(i - 1, "."))) continue;
    const Kind value = st.KindAt(i + 2);
    if (st.Is(i, "keyword") && value == Kind::Str)
      counts.push_back({"SELECT sum(n) FROM newstab_counts WHERE keyword=", i + 2});
    else if (st.Is(i, "cls") && value == Kind::Str)
      counts.push_back({"SELECT sum(n) FROM clsnewstab_counts WHERE cls=", i + 2});
    else if (st.Is(i, "clsid") && value == Kind::Num)
      counts.push_back({"SELECT sum(n) FROM clsnewstab_counts WHERE clsid=", i + 2});
  }
  return counts;
}

}  // namespace fulltext::detail
