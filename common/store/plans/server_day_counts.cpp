#include "common/store/plans/counts.h"

#include "common/store/plans/conditions.h"

namespace fulltext::detail {

// ---- Counts of a date window, on a server.

std::string PlanDayCount(const Statement& st) {
  // select count(1) [as x] from newstab|clsnewstab where c and c ...
  const auto head = ReadCountHead(st);
  if (!head || !st.Is(head->next, "where")) return "";
  const size_t countBegin = head->countBegin, countEnd = head->countEnd, from = head->from, table = head->table;
  const bool items = !head->categorised, categorised = head->categorised;
  const size_t where = head->next + 1;
  const auto split = SplitConjuncts(st, where, true);
  if (!split) return "";
  const std::vector<Conjunct>& conjuncts = *split;
  // The days wholly inside every bound of dtime, written for the day of a count row
  // and for an item's dtime; the other conditions name only what a count row holds.
  std::string wholeDays, itemInWholeDays, others;
  for (const auto& c : conjuncts) {
    const size_t op = c.b + 1;
    const bool lower = st.Is(op, ">") || st.Is(op, ">=");
    if (st.Is(c.b, "dtime") && (lower || st.Is(op, "<") || st.Is(op, "<=")) && NamesNoColumn(st, op + 1, c.e)) {
      const std::string day = "date_trunc('day',(" + TextOf(st, {op + 1, c.e}) + ")::timestamp)";
      const std::string bound = lower ? ">=" + day + "+interval '1 day'" : "<" + day;
      wholeDays += (wholeDays.empty() ? "" : " and ") + ("itemday" + bound);
      itemInWholeDays += (itemInWholeDays.empty() ? "" : " and ") + ("dtime" + bound);
      continue;
    }
    if (!NamesOnlyKeptColumns(st, c, categorised)) return "";
    others += TextOf(st, c) + " and ";
  }
  if (wholeDays.empty()) return "";
  const std::string& s = st.Sql();
  const std::string conditions = s.substr(st.Begin(where));
  return s.substr(0, st.Begin(countBegin)) + "(select coalesce(sum(n),0) from " +
         (items ? "newstab_daycounts" : "clsnewstab_daycounts") + " where " + others + wholeDays + ")+(select " +
         s.substr(st.Begin(countBegin), st.End(countEnd) - st.Begin(countBegin)) + " from " +
         std::string(st.Text(table)) + " where (" + conditions + ") and not (" + itemInWholeDays + "))" +
         s.substr(st.End(countEnd), st.Begin(from) - st.End(countEnd));
}

}  // namespace fulltext::detail
