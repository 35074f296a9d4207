/*
 * Turns a whole-archive count of newstab or clsnewstab into a sum over the kept counts tables. For
 * a file, it also adds a live count of the items not yet folded into those tables. ReadCountHead
 * finds the token places that both planners splice around.
 */
#include "common/store/plans/counts.h"

#include <algorithm>
#include <iterator>

#include "common/store/plans/words.h"

namespace fulltext::detail {

std::optional<CountHead> ReadCountHead(const Statement& st) {
  size_t k = 0;
  if (!st.Is(k++, "select") || !st.Is(k++, "count") || !st.Is(k++, "(")) return std::nullopt;
  if (!st.Is(k, "*") && st.Text(k) != "1") return std::nullopt;
  CountHead head{};
  // k stands on "*" or "1", so k - 2 is the "count" token; countBegin..countEnd then spans
  // "count(1)" whole for replacement.
  head.countBegin = k - 2;
  if (!st.Is(++k, ")")) return std::nullopt;
  head.countEnd = k++;
  // An alias "as x" is two tokens, skipped so that from lands on "from".
  if (st.Is(k, "as")) k += 2;
  head.from = k;
  if (!st.Is(k++, "from") || k >= st.size()) return std::nullopt;
  head.table = k++;
  head.categorised = st.Is(head.table, "clsnewstab");
  if (!head.categorised && !st.Is(head.table, "newstab")) return std::nullopt;
  head.next = k;
  return head;
}

// ---- Whole-archive counts.

std::string PlanCount(const Statement& st) {
  // select count(1) [as x] from newstab|clsnewstab [where ...]
  const auto head = ReadCountHead(st);
  if (!head) return "";
  const size_t countBegin = head->countBegin, countEnd = head->countEnd, table = head->table;
  const bool items = !head->categorised, categorised = head->categorised;
  size_t k = head->next;
  // Anything after the table must begin with "where"; with nothing after it the count has no
  // conditions.
  if (k < st.size() && !st.Is(k++, "where")) return "";
  for (; k < st.size(); ++k) {
    const Kind kind = st.KindAt(k);
    if (kind == Kind::Str || kind == Kind::Num) continue;
    if (kind == Kind::Punct) {
      if (st.Is(k, "=") || st.Is(k, "<>") || st.Is(k, "(") || st.Is(k, ")") || st.Is(k, ",") || st.Is(k, "!="))
        continue;
      return "";
    }
    static const char* const words[] = {"keyword", "newstype", "and", "or", "not", "in", "is", "null"};
    bool known = std::any_of(std::begin(words), std::end(words), [&](const char* w) { return st.Is(k, w); });
    known = known || (categorised && (st.Is(k, "cls") || st.Is(k, "clsid")));
    // A column or word outside this list could not be answered from the counts table, so the
    // statement is refused.
    if (!known) return "";
  }
  const std::string& s = st.Sql();
  // For example, "select count(1) as c from newstab where keyword='a'" becomes "select
  // coalesce(sum(n),0) as c from newstab_counts where keyword='a'".
  return s.substr(0, st.Begin(countBegin)) + "coalesce(sum(n),0)" +
         s.substr(st.End(countEnd), st.Begin(table) - st.End(countEnd)) +
         (items ? "newstab_counts" : "clsnewstab_counts") + s.substr(st.End(table));
}

std::string PlanFileCount(const Statement& st) {
  if (PlanCount(st).empty()) return "";
  const auto head = ReadCountHead(st);
  // PlanCount accepted the statement, so ReadCountHead succeeds here and head is set.
  const bool categorised = head->categorised;
  const std::string& s = st.Sql();
  const bool where = head->next < st.size();
  // Skips "where" itself; the brackets keep an "or" in the conditions under the pending-id filter.
  const std::string conditions = where ? " AND (" + s.substr(st.Begin(head->next + 1)) + ")" : "";
  return "select (select coalesce(sum(n),0) from " + std::string(categorised ? "clsnewstab_counts" : "newstab_counts") +
         s.substr(st.End(head->table)) + ")+(SELECT count(1) FROM " + std::string(st.Text(head->table)) +
         " WHERE id IN (" + PendingIds(kItems) + ")" + conditions + ")" +
         s.substr(st.End(head->countEnd), st.Begin(head->from) - st.End(head->countEnd));
}

}  // namespace fulltext::detail
