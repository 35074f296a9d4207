#include "common/store/plans/pages.h"

#include <optional>
#include <vector>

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

// The kinds a kind condition lists, as written: "newstype = 'a'" or "newstype in ('a',
// 'b')"; none for any other.
std::vector<std::string> ListedKinds(const Statement& st, const Conjunct& c) {
  std::vector<std::string> kinds;
  if (!st.Is(c.b, "newstype")) return {};
  if (st.Is(c.b + 1, "=") && c.e == c.b + 3 && st.KindAt(c.b + 2) == Kind::Str) return {std::string(st.Text(c.b + 2))};
  if (!st.Is(c.b + 1, "in") || !st.Is(c.b + 2, "(") || !st.Is(c.e - 1, ")")) return {};
  for (size_t k = c.b + 3; k + 1 < c.e; k += 2) {
    if (st.KindAt(k) != Kind::Str || !(st.Is(k + 1, ",") || k + 2 == c.e)) return {};
    kinds.emplace_back(st.Text(k));
  }
  return kinds;
}

// The statement read as a walk: its text around the conditions, the category, the
// conditions the walk tests on the index (kinds and dates; the kinds' alone beside) and
// on the item, the limit, and the kinds a kind condition lists ("newstype='a'",
// "newstype in ('a','b')": the first such, as written), where one does.
struct CategoryWalk {
  std::string head, rest, category, walked, kindTests, tested, limit;
  std::vector<std::string> kinds;
};

std::optional<CategoryWalk> ReadCategoryWalk(const Statement& st) {
  // One select of named columns from the category view, its conditions, the order of
  // the server's text and the limit.
  if (!st.Is(0, "select") || st.Is(1, "*")) return std::nullopt;
  size_t from = 0, order = 0;
  for (size_t k = 1; k < st.size(); ++k) {
    if (st.Is(k, "select") || st.Is(k, "union") || st.Is(k, "group")) return std::nullopt;
    if (st.Is(k, "from")) {
      if (from) return std::nullopt;
      from = k;
    }
    if (st.Is(k, "order")) {
      if (order) return std::nullopt;
      order = k;
    }
  }
  if (!from || !st.Is(from + 1, "clsnewstab") || !st.Is(from + 2, "where") || order <= from + 3) return std::nullopt;
  size_t k = order;
  if (!Follows(st, k, {"order", "by", "dtime", "desc", "nulls", "last", ",", "id", "desc", "nulls", "last", "limit"}) ||
      k + 1 != st.size() || st.KindAt(k) != Kind::Num)
    return std::nullopt;
  CategoryWalk walk;
  walk.limit = std::string(st.Text(k));
  const std::string conditions = st.Sql().substr(st.Begin(from + 3), st.Begin(order) - st.Begin(from + 3));
  const Statement where(conditions);
  const auto split = SplitConjuncts(where, 0, true);
  if (!split) return std::nullopt;
  for (const auto& c : *split) {
    const std::string text = TextOf(where, c);
    const bool dateBound = where.Is(c.b, "dtime") &&
                           (where.Is(c.b + 1, ">") || where.Is(c.b + 1, ">=") || where.Is(c.b + 1, "<") ||
                            where.Is(c.b + 1, "<=")) &&
                           NamesNoColumn(where, c.b + 2, c.e);
    if (where.Is(c.b, "clsid") && where.Is(c.b + 1, "=") && c.e == c.b + 3 && where.KindAt(c.b + 2) == Kind::Num) {
      if (!walk.category.empty()) return std::nullopt;
      walk.category = std::string(where.Text(c.b + 2));
    } else if (IsKindCondition(where, c)) {
      walk.walked += " AND " + text;
      walk.kindTests += " AND " + text;
      if (walk.kinds.empty()) walk.kinds = ListedKinds(where, c);
    } else if (dateBound) {
      walk.walked += " AND " + text;
    } else if (TestsTheItemAlone(where, c)) {
      walk.tested += " AND " + text;
    } else {
      return std::nullopt;
    }
  }
  if (walk.category.empty()) return std::nullopt;
  const std::string& s = st.Sql();
  walk.head = s.substr(0, st.End(from + 2));
  walk.rest = s.substr(st.Begin(from + 3));
  return walk;
}

// The statement over the ids `select` gives.
std::string OverIds(const CategoryWalk& walk, const std::string& select) {
  return walk.head + " id = ANY (ARRAY(" + select + ")) AND " + walk.rest;
}

std::string ItemTests(const CategoryWalk& walk) {
  return walk.tested.empty() ? ""
                             : " AND EXISTS (SELECT 1 FROM newstab AS item WHERE item.id = walk.id" + walk.tested + ")";
}

const char* const kNewestFirst = " ORDER BY walk.dtime DESC NULLS LAST, walk.id DESC NULLS LAST LIMIT ";

}  // namespace

std::string PlanServerNewestOfCategory(const Statement& st) {
  const auto walk = ReadCategoryWalk(st);
  if (!walk) return "";
  return OverIds(*walk, "SELECT walk.id FROM newstab AS walk WHERE coalesce(walk.keyword IN (SELECT keyword FROM "
                        "keystrings WHERE clsid = " + walk->category + "), false)" + walk->walked + ItemTests(*walk) +
                            kNewestFirst + walk->limit);
}

std::string ServerCategoryWalks(const Statement& st) {
  const auto walk = ReadCategoryWalk(st);
  if (!walk || walk->kinds.empty()) return "";
  if (walk->limit.size() < 4 && std::stoull(walk->limit) < kFewestItemsWalkedPerKeyword) return "";
  std::string kinds;
  for (const auto& kind : walk->kinds) kinds += (kinds.empty() ? "" : ",") + kind;
  // Told apart as the view's join and the kind conditions tell texts apart (ignoring
  // case), so that no item is met by two walks; each kind kept only where the
  // statement's kind conditions let it through.
  return "SELECT quote_literal(k.keyword::text), quote_literal(t.newstype::text) FROM (SELECT DISTINCT keyword FROM "
         "keystrings WHERE clsid = " + walk->category + " AND keyword IS NOT NULL) AS k CROSS JOIN (SELECT DISTINCT "
         "newstype FROM unnest(ARRAY[" + kinds + "]::citext[]) AS newstype WHERE true" + walk->kindTests + ") AS t "
         "ORDER BY 1, 2";
}

std::string PlanServerNewestOfCategoryByKeyword(const Statement& st, const std::vector<KeywordWalk>& walks) {
  const auto walk = ReadCategoryWalk(st);
  if (!walk || walk->kinds.empty() || walks.empty()) return "";
  std::string each;
  for (const auto& w : walks)
    each += std::string(each.empty() ? "" : " UNION ALL ") +
            "(SELECT walk.id, walk.dtime FROM newstab AS walk WHERE walk.keyword = " + w.keyword +
            " AND walk.newstype = " + w.kind + walk->walked + ItemTests(*walk) + kNewestFirst + walk->limit + ")";
  return OverIds(*walk, "SELECT walk.id FROM (" + each + ") AS walk" + kNewestFirst + walk->limit);
}

}  // namespace fulltext::detail
