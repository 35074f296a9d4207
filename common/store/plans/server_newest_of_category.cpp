#include "common/store/plans/pages.h"

#include "common/store/plans/conditions.h"

namespace fulltext::detail {

// ---- The newest items of a category, on a server.
//
// "select <columns> from clsnewstab where clsid=C and <kinds> and <dates> and <others>
// order by dtime desc nulls last, id desc nulls last limit N" (an overview's block, the
// first page of a mixed category's column): a server walks its time index newest
// first and reads every item it meets before the join tells it whether the item's
// keyword is one of the category's, and before it tests the kinds that are no
// condition of the index: hundreds of items read for ten, thousands with a common
// word. Here the ids of the N newest items are found first by a walk that reads the
// time index alone (it holds the kind, the keyword and the id), testing the kinds,
// the dates and the category's keywords there, and reads an item only to test the
// other conditions; the statement then reads those N items alone, under all of its
// own conditions.
// The rows are those of the statement: an item gives rows exactly where it meets the
// conditions and its keyword is one of the category's (the join), so the statement's
// first N rows in (dtime, id) order are rows of the first N such items, which the
// walk finds in the same order. (The walk leaves out the join with clstab: where the
// category is gone the statement has no rows, whatever the walk found.) The category's
// keywords are asked once and kept hashed: "keyword IN (...)" inside coalesce() stays a
// test of each entry (true exactly where the join finds the keyword) instead of a join
// that compares every entry with every keyword, texts that ignore case being dear to
// compare.

namespace {

// A condition the walk may test on the item in place of the category view's row: it
// names no column that only the view has (cls, clsid; keyword alone as "keyword =
// 'text'", equal on both sides of the join, where the texts compare ignoring case),
// reads no other table and refers to nothing outside.
bool TestsTheItemAlone(const Statement& st, const Conjunct& c) {
  for (size_t k = c.b; k < c.e; ++k) {
    if (st.Is(k, "cls") || st.Is(k, "clsid") || st.Is(k, "select") || st.Is(k, ".") || st.Is(k, "exists"))
      return false;
    if (st.Is(k, "keyword") && !(k == c.b && c.e == k + 3 && st.Is(k + 1, "=") && st.KindAt(k + 2) == Kind::Str))
      return false;
  }
  return true;
}

}  // namespace

std::string PlanServerNewestOfCategory(const Statement& st) {
  // One select of named columns from the category view, its conditions, the order of
  // the server's text and the limit.
  if (!st.Is(0, "select") || st.Is(1, "*")) return "";
  size_t from = 0, order = 0;
  for (size_t k = 1; k < st.size(); ++k) {
    if (st.Is(k, "select") || st.Is(k, "union") || st.Is(k, "group")) return "";
    if (st.Is(k, "from")) {
      if (from) return "";
      from = k;
    }
    if (st.Is(k, "order")) {
      if (order) return "";
      order = k;
    }
  }
  if (!from || !st.Is(from + 1, "clsnewstab") || !st.Is(from + 2, "where") || order <= from + 3) return "";
  size_t k = order;
  if (!Follows(st, k, {"order", "by", "dtime", "desc", "nulls", "last", ",", "id", "desc", "nulls", "last", "limit"}) ||
      k + 1 != st.size() || st.KindAt(k) != Kind::Num)
    return "";
  const std::string limit(st.Text(k));
  const std::string conditions = st.Sql().substr(st.Begin(from + 3), st.Begin(order) - st.Begin(from + 3));
  const Statement where(conditions);
  const auto split = SplitConjuncts(where, 0, true);
  if (!split) return "";
  std::string category, walked, tested;
  for (const auto& c : *split) {
    const std::string text = TextOf(where, c);
    const bool dateBound = where.Is(c.b, "dtime") &&
                           (where.Is(c.b + 1, ">") || where.Is(c.b + 1, ">=") || where.Is(c.b + 1, "<") ||
                            where.Is(c.b + 1, "<=")) &&
                           NamesNoColumn(where, c.b + 2, c.e);
    if (where.Is(c.b, "clsid") && where.Is(c.b + 1, "=") && c.e == c.b + 3 && where.KindAt(c.b + 2) == Kind::Num) {
      if (!category.empty()) return "";
      category = std::string(where.Text(c.b + 2));
    } else if (IsKindCondition(where, c) || dateBound) {
      walked += " AND " + text;
    } else if (TestsTheItemAlone(where, c)) {
      tested += " AND " + text;
    } else {
      return "";
    }
  }
  if (category.empty()) return "";
  const std::string ids =
      "id = ANY (ARRAY(SELECT walk.id FROM newstab AS walk WHERE coalesce(walk.keyword IN (SELECT keyword FROM "
      "keystrings WHERE clsid = " + category + "), false)" +
      walked +
      (tested.empty() ? "" : " AND EXISTS (SELECT 1 FROM newstab AS item WHERE item.id = walk.id" + tested + ")") +
      " ORDER BY walk.dtime DESC NULLS LAST, walk.id DESC NULLS LAST LIMIT " + limit + ")) AND ";
  const std::string& s = st.Sql();
  return s.substr(0, st.End(from + 2)) + " " + ids + s.substr(st.Begin(from + 3));
}

}  // namespace fulltext::detail
