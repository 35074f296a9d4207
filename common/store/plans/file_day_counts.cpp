#include "common/store/plans/counts.h"

#include <vector>

#include "common/store/plans/archive.h"
#include "common/store/plans/conditions.h"
#include "common/store/plans/file_archive.h"
#include "common/store/plans/words.h"

namespace fulltext::detail {

// ---- Counts of a date window, on the file.
//
// newstab_daycounts keeps the items per keyword, kind and day (fulltext_schema.h). A
// dtime that begins with day D compares with a bound that begins with another day as
// D compares with that day, so every item of a day strictly between the bounds' days
// meets them all: those days are summed from the kept counts. The items of the bounds'
// own days are read through the time index, and those whose dtime is no real day
// ("dx" in the full-text index) and those the kept counts have not taken in yet (the
// pending items) one by one; all are tested against the statement's own conditions. Below a few thousand items in the window, counting them is cheaper.
namespace {

constexpr double kDayCountsFrom = 20000;

}  // namespace

std::string PlanFileDayCount(sqlite3* db, const Statement& st, WordPlan plan, bool* restsOnRows) {
  const auto head = ReadCountHead(st);
  if (!head || !st.Is(head->next, "where")) return "";
  const size_t countEnd = head->countEnd, from = head->from;
  const bool categorised = head->categorised;
  const size_t where = head->next + 1;
  const auto split = SplitConjuncts(st, where, true);
  if (!split) return "";
  std::vector<std::string> lower, upper;  // the days of the bounds, as SQL
  std::string others;
  for (const auto& c : *split) {
    if (IsDateBound(st, c)) {
      if (!BeginsWithDay(st, c)) return "";
      const bool isLower = st.Is(c.b + 1, ">") || st.Is(c.b + 1, ">=");
      (isLower ? lower : upper).push_back("substr((" + TextOf(st, {c.b + 2, c.e}) + "),1,10)");
      continue;
    }
    if (!NamesOnlyKeptColumns(st, c, categorised)) return "";
    others += TextOf(st, c) + " and ";
  }
  if (lower.empty() && upper.empty()) return "";
  if (Integer(db, "SELECT count(1) FROM sqlite_master WHERE name='newstab_daycounts'") != 1 ||
      !IndexHoldsDays(db))
    return "";
  if (plan == WordPlan::ByFrequency) {
    double first = 0, last = 0;
    DateRange(st, first, last);
    const Archive archive = ArchiveOf(db, kItems);
    if (archive.rows * RangeShare(archive, first, last) < kDayCountsFrom) {
      if (restsOnRows) *restsOnRows = true;  // chosen again as the archive grows
      return "";
    }
  }
  // max()/min() of one argument would be the aggregate.
  auto of = [](const char* f, const std::vector<std::string>& days) {
    if (days.size() == 1) return days[0];
    std::string all;
    for (const auto& d : days) all += (all.empty() ? "" : ",") + d;
    return std::string(f) + "(" + all + ")";
  };
  const std::string after = lower.empty() ? "" : of("max", lower), before = upper.empty() ? "" : of("min", upper);
  // The cut days, as ranges of dtime text: all that begins with a bound's day (and
  // texts that are no real day between). The upper one begins after the lower one.
  std::vector<std::string> cut;
  if (!after.empty()) cut.push_back("dtime>=" + after + " and dtime<date(" + after + ",'+1 day')");
  if (!before.empty())
    cut.push_back("dtime>=" + (after.empty() ? before : "max(" + before + ",date(" + after + ",'+1 day'))") +
                  " and dtime<date(" + before + ",'+1 day')");
  const std::string table(st.Text(head->table));
  const std::string conditions = st.Sql().substr(st.Begin(where));
  std::string whole = "(select coalesce(sum(n),0) from " +
                      std::string(categorised ? "clsnewstab_daycounts" : "newstab_daycounts") + " where " + others;
  whole += after.empty() ? "" : "itemday>" + after;
  whole += before.empty() ? "" : std::string(after.empty() ? "" : " and ") + "itemday<" + before;
  whole += ")";
  std::string sum = whole, inCut;
  for (const auto& range : cut) {
    sum += "+(select count(1) from " + table + " where (" + conditions + ") and " + range + ")";
    inCut += (inCut.empty() ? "coalesce(" : " or coalesce(") + ("(" + range + "),0)");
  }
  // The items whose dtime is no real day, found by the index's term, and the items not
  // yet in the index and the kept counts (those of the whole days among them too).
  sum += "+(select count(1) from " + table +
         " where id IN (select rowid from newstab_fts where newstab_fts MATCH '{itemday} : \"dx\"'"
         " UNION ALL " + PendingIds(kItems) + ") and (" + conditions + ") and not (" + inCut + "))";
  return "select (" + sum + ")" + st.Sql().substr(st.Begin(countEnd + 1), st.Begin(from) - st.Begin(countEnd + 1));
}

}  // namespace fulltext::detail
