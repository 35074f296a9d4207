/*
 * Rewrites each word condition as (id IN (candidates) AND condition), so the index narrows the
 * rows while the condition as written still decides them. Text between conditions is copied
 * unchanged. Under WordPlan::ByFrequency a condition is rewritten only when the index matches
 * fewer items than its bound.
 */
#include "common/store/plans/file_words.h"

#include <algorithm>

#include "common/store/plans/archive.h"
#include "common/store/plans/file_archive.h"
#include "common/store/plans/words.h"

namespace fulltext::detail {

std::string PlanWords(sqlite3* db, const Statement& st, WordPlan plan,
                      const std::function<std::string(const std::string&)>& candidatesOf) {
  const std::vector<Unit> units = FindUnits(st);
  if (units.empty()) return st.Sql();
  const Family* family = FamilyOf(st);
  if (!family) return st.Sql();
  double from = 0, to = 0;
  DateRange(st, from, to);
  const Archive archive = plan == WordPlan::ByFrequency ? ArchiveOf(db, *family) : Archive{};
  const double share = RangeShare(archive, from, to);
  const double named = plan == WordPlan::ByFrequency ? ItemsNamed(db, st, *family) * share : 0;
  std::string out;
  size_t copied = 0;
  for (const auto& unit : units) {
    const std::string expression = UnitExpression(unit, *family);
    const double limit = LimitAfter(st, unit.e);
    bool served = !expression.empty();
    if (served && plan == WordPlan::ByFrequency) {
      // A keyword's or category's items are read through the keyword index instead.
      const std::int64_t bound = std::min<double>(IndexBound(archive, share, limit), std::max(1000.0, named));
      const std::int64_t count = CountUpTo(db, *family, expression, bound);
      // A count of -1 (no index), or a count that reaches the bound, leaves the condition
      // unchanged.
      served = count >= 0 && count < bound;
    }
    if (!served) continue;
    const size_t b = st.Begin(unit.b), e = st.End(unit.e - 1);
    out += st.Sql().substr(copied, b - copied);
    const std::string candidates =
        candidatesOf ? candidatesOf(Quoted(expression)) : Candidates(*family, Quoted(expression));
    out += "(id IN (" + candidates + ") AND " + st.Sql().substr(b, e - b) + ")";
    copied = e;
  }
  return out + st.Sql().substr(copied);
}

}  // namespace fulltext::detail
