#include "common/store/fulltext_plan.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "common/core/datetime.h"
#include "common/platform/clock.h"
#include "common/store/cjk_tokenizer.h"
#include "common/store/fulltext_schema.h"
#include "common/store/plan_checks.h"
#include "common/store/word_window.h"
#include "common/store/plans/statement.h"
#include "common/store/plans/conditions.h"
#include "common/store/plans/words.h"
#include "common/store/plans/archive.h"
#include "common/store/plans/file_archive.h"
#include "common/store/plans/file_words.h"
#include "common/store/plans/counts.h"
#include "common/store/plans/server_words.h"

namespace fulltext {

namespace detail {
namespace {

// ---- The last pages of a list.
//
// A later page of a list is the last r rows of the first n in time order, newest first:
//   select C from (select C from (select C from T where W order by dtime desc,id desc
//   limit n) order by dtime,id limit r) order by dtime desc,id desc
// which reads and sorts all n rows. (dtime, id) orders the rows wholly, so those are the
// rows at places min(n, count)-r+1 ... min(n, count) of that order: the walk in time
// order skips the rows before them on the index alone and reads r rows.

// The token after the bracket that opens at `open`; 0 when it does not close.
size_t AfterBracket(const Statement& st, size_t open) {
  int depth = 0;
  for (size_t k = open; k < st.size(); ++k) {
    if (st.Is(k, "(")) ++depth;
    if (st.Is(k, ")") && --depth == 0) return k + 1;
  }
  return 0;
}

// The parts of a later page's statement that PlanLastPage read: the select list, the
// table, its conditions ("" for none), and the r of n.
struct LastPage {
  std::string columns, table, where, r, n;
};

std::string PlanLastPage(const Statement& st, LastPage* parts = nullptr) {
  const size_t end = st.size();
  auto text = [&](size_t b, size_t e) { return b < e ? st.Sql().substr(st.Begin(b), st.End(e - 1) - st.Begin(b)) : ""; };
  // The outer select and the rows it orders.
  if (!st.Is(0, "select")) return "";
  const size_t from1 = FromOf(st, 0, end);
  if (!from1 || !st.Is(from1 + 1, "(") || !st.Is(from1 + 2, "select")) return "";
  size_t k = AfterBracket(st, from1 + 1);
  if (!k || !Follows(st, k, {"order", "by", "dtime", "desc", ",", "id", "desc"}) || k != end) return "";
  // The r oldest of them.
  const size_t close1 = AfterBracket(st, from1 + 1) - 1, select2 = from1 + 2;
  const size_t from2 = FromOf(st, select2, close1);
  if (!from2 || !st.Is(from2 + 1, "(") || !st.Is(from2 + 2, "select")) return "";
  k = AfterBracket(st, from2 + 1);
  if (!k || !Follows(st, k, {"order", "by", "dtime", ",", "id", "limit"}) || st.KindAt(k) != Kind::Num ||
      k + 1 != close1)
    return "";
  const std::string r(st.Text(k));
  // The first n, newest first.
  const size_t close2 = AfterBracket(st, from2 + 1) - 1, select3 = from2 + 2;
  const size_t from3 = FromOf(st, select3, close2);
  if (!from3 || st.KindAt(from3 + 1) != Kind::Ident) return "";
  size_t order = 0;
  for (size_t i = from3 + 2, depth = 0; i < close2; ++i) {
    if (st.Is(i, "(")) ++depth;
    if (st.Is(i, ")")) --depth;
    if (depth == 0 && st.Is(i, "order")) order = i;
  }
  if (!order || (order != from3 + 2 && !st.Is(from3 + 2, "where"))) return "";
  k = order;
  if (!Follows(st, k, {"order", "by", "dtime", "desc", ",", "id", "desc", "limit"}) || st.KindAt(k) != Kind::Num ||
      k + 1 != close2)
    return "";
  const std::string n(st.Text(k));
  // The same columns at every level, and r of n.
  const std::string columns = text(select3 + 1, from3);
  if (text(1, from1) != columns || text(select2 + 1, from2) != columns) return "";
  if (std::atof(r.c_str()) < 1 || std::atof(r.c_str()) > std::atof(n.c_str())) return "";
  const std::string rows = text(from3 + 1, order);  // "T where W"
  if (parts) *parts = {columns, std::string(st.Text(from3 + 1)), order > from3 + 3 ? text(from3 + 3, order) : "", r, n};
  return "select " + columns + " from " + rows + " order by dtime desc,id desc limit " + r + " offset (select min(" + n +
         ",count(1))-" + r + " from " + rows + ")";
}

// ---- The newest items of a category holding common words.
//
// "select <columns> from clsnewstab where clsid=C and <kinds> and <dates> and <words>
// order by dtime desc[,id desc] limit N" (an overview's block): SQLite reads it per
// keyword of the category and kind, newest first, reading each item to test the
// words until it has N newer than the rest: each of those walks reads items. Where the
// category's items and the words are common, walking the time index once, newest
// first, reads fewer: the index tells the kind and the keyword of each entry (the
// keyword, tested against the category's keywords, is what the join to the category
// requires anyway), and only the entries of the category's keywords and kinds are read
// to test the words. The same join, in a fixed order; the same rows.

// The view as the shipped layout declares it: the walk is written for that join.
const char* const kCategoryView =
    "CREATE VIEW clsnewstab as SELECT clstab.cls, keystrings.keyword,newstab.userdefine, newstab.title,newstab.bt, "
    "newstab.ID, newstab.dtime, newstab.nrzy, newstab.url, newstab.source, newstab.cjdate, newstab.nr, newstab.zt, "
    "clstab.clsid, newstab.newstype FROM (keystrings INNER JOIN clstab ON keystrings.clsid = clstab.clsid) INNER JOIN "
    "newstab ON keystrings.keyword = newstab.keyword";
const char* const kCategoryWalk =
    "(SELECT clstab.cls, keystrings.keyword, newstab.userdefine, newstab.title, newstab.bt, newstab.ID, newstab.dtime, "
    "newstab.nrzy, newstab.url, newstab.source, newstab.cjdate, newstab.nr, newstab.zt, clstab.clsid, newstab.newstype, "
    "newstab.keyword AS itemkeyword FROM newstab INDEXED BY newstab_time CROSS JOIN keystrings CROSS JOIN clstab WHERE "
    "keystrings.keyword = newstab.keyword AND keystrings.clsid = clstab.clsid) AS clsnewstab";

std::string PlanNewestOfCategory(sqlite3* db, const Statement& st) {
  // The shape: one select of named columns, its conditions, the order and the limit.
  size_t from = 0, order = 0;
  for (size_t k = 0; k < st.size(); ++k) {
    if ((k > 0 && st.Is(k, "select")) || (st.Is(k, "*") && !from)) return "";
    if (st.Is(k, "from")) {
      if (from) return "";
      from = k;
    }
    if (st.Is(k, "order")) order = k;
  }
  if (!from || !st.Is(from + 1, "clsnewstab") || !st.Is(from + 2, "where") || !order) return "";
  size_t k = order + 1;
  if (!st.Is(k++, "by") || !st.Is(k++, "dtime") || !st.Is(k++, "desc")) return "";
  if (st.Is(k, ",") && st.Is(k + 1, "id") && st.Is(k + 2, "desc")) k += 3;
  if (!st.Is(k, "limit") || k + 2 != st.size() || st.KindAt(k + 1) != Kind::Num) return "";
  const double limit = std::atof(std::string(st.Text(k + 1)).c_str());
  const std::string conditions = st.Sql().substr(st.Begin(from + 3), st.Begin(order) - st.Begin(from + 3));
  const Statement where(conditions);
  const auto split = SplitConjuncts(where, 0, true);
  if (!split || limit <= 0) return "";
  const std::vector<Unit> units = FindUnits(where);
  std::string category, kinds = "1", words;
  for (const auto& c : *split) {
    auto unit = std::find_if(units.begin(), units.end(), [&](const Unit& u) { return u.b == c.b && u.e == c.e; });
    if (unit != units.end()) {
      const std::string expression = UnitExpression(*unit, kItems);
      if (expression.empty()) return "";
      words += (words.empty() ? "(" : " AND (") + expression + ")";
    } else if (where.Is(c.b, "clsid") && where.Is(c.b + 1, "=") && c.e == c.b + 3 && where.KindAt(c.b + 2) == Kind::Num &&
               category.empty()) {
      category = std::string(where.Text(c.b + 2));
    } else if (IsKindCondition(where, c)) {
      kinds += " AND (" + TextOf(where, c) + ")";
    } else if (!IsDateBound(where, c)) {
      return "";
    }
  }
  if (category.empty() || words.empty()) return "";
  if (Integer(db, "SELECT count(1) FROM sqlite_master WHERE type='view' AND name='clsnewstab' AND sql=" +
                      Quoted(kCategoryView)) != 1)
    return "";
  // How many entries the walk reads (the items of the category's kinds and the items
  // holding the words spread alike over the archive), against the walks per keyword
  // and kind, each reading items until it finds the words.
  const double items = ArchiveOf(db, kItems).rows;
  const auto counts = Rows(db, "SELECT coalesce(sum(n),0), count(1) FROM clsnewstab_counts WHERE clsid=" + category +
                                   " AND n>0 AND (" + kinds + ")");
  if (counts.size() != 1 || counts[0].size() != 2 || !counts[0][0] || !counts[0][1]) return "";
  const double ofCategory = std::atof(counts[0][0]->c_str()), walks = std::atof(counts[0][1]->c_str());
  const double holding = static_cast<double>(CountUpTo(db, kItems, words, static_cast<std::int64_t>(items)));
  if (items <= 0 || ofCategory <= 0 || holding <= 0) return "";
  const double entries = limit * items / ofCategory * items / holding;
  const double readsPerFind = items / holding;
  if (entries + limit * readsPerFind * kItemReadsPerEntry >= (walks + limit) * readsPerFind * kItemReadsPerEntry)
    return "";
  const std::string& s = st.Sql();
  return s.substr(0, st.End(from)) + " " + kCategoryWalk + " where itemkeyword IN (SELECT keyword FROM keystrings WHERE clsid=" +
         category + ") and " + s.substr(st.Begin(from + 3));
}

// ---- A later page of one keyword's items, by kinds.
//
// PlanLastPage's walk of "T where keyword='K' and <kinds> and <dates>" (T newstab or
// clsnewstab) skips to its place in time order only where its index gives the rows in
// that order: over several kinds (newstype in (...)), or behind the category view's
// join, it reads and sorts every item of the keyword's window first. The index of the
// keyword, kind and time holds each kind's items of the keyword in time order (dtime,
// then id), so each kind the conditions allow is walked on its own over the index's
// entries alone, newest first, and the walks are merged in that order: the merge skips
// to the page's place and gives the ids of its r rows without reading an item. Only
// those rows are then read, under every condition of the statement, and put in order.
// The places are the statement's where every item stands once in T: always in newstab;
// in clsnewstab where the keyword is listed once among the keywords of an existing
// category (asked again before every run).

// The kinds a condition "newstype='x'" or "newstype in ('x',...)" allows, each once
// as the column compares them (without case, for ASCII letters); none for another shape.
std::optional<std::vector<std::string>> KindsNamed(const Statement& st, const Conjunct& c) {
  if (!st.Is(c.b, "newstype")) return std::nullopt;
  std::vector<std::string> kinds, folded;
  auto add = [&](size_t k) {
    const std::string fold = st.Lower(k);  // the quoted text, ASCII letters folded
    if (std::find(folded.begin(), folded.end(), fold) != folded.end()) return;
    folded.push_back(fold);
    kinds.emplace_back(st.Text(k));
  };
  if (st.Is(c.b + 1, "=") && c.e == c.b + 3 && st.KindAt(c.b + 2) == Kind::Str) {
    add(c.b + 2);
    return kinds;
  }
  if (!st.Is(c.b + 1, "in") || !st.Is(c.b + 2, "(") || !st.Is(c.e - 1, ")")) return std::nullopt;
  for (size_t k = c.b + 3; k < c.e - 1; k += 2) {
    if (st.KindAt(k) != Kind::Str || !(st.Is(k + 1, ",") || k + 1 == c.e - 1)) return std::nullopt;
    add(k);
  }
  if (kinds.empty()) return std::nullopt;
  return kinds;
}

// A first page, "select C from T where W order by dtime desc,id desc limit n", as the
// parts of a later page of n of n.
std::optional<LastPage> FirstPageOf(const Statement& st) {
  auto text = [&](size_t b, size_t e) { return b < e ? st.Sql().substr(st.Begin(b), st.End(e - 1) - st.Begin(b)) : ""; };
  const size_t end = st.size();
  if (!st.Is(0, "select")) return std::nullopt;
  for (size_t k = 1; k < end; ++k)
    if (st.Is(k, "select")) return std::nullopt;
  const size_t from = FromOf(st, 0, end);
  if (!from || st.KindAt(from + 1) != Kind::Ident || !st.Is(from + 2, "where")) return std::nullopt;
  size_t order = 0;
  for (size_t i = from + 3, depth = 0; i < end; ++i) {
    if (st.Is(i, "(")) ++depth;
    if (st.Is(i, ")")) --depth;
    if (depth == 0 && st.Is(i, "order")) order = i;
  }
  size_t k = order;
  if (!order || !Follows(st, k, {"order", "by", "dtime", "desc", ",", "id", "desc", "limit"}) ||
      st.KindAt(k) != Kind::Num || k + 1 != end || std::atof(std::string(st.Text(k)).c_str()) < 1)
    return std::nullopt;
  const std::string n(st.Text(k));
  return LastPage{text(1, from), std::string(st.Text(from + 1)), text(from + 3, order), n, n};
}

constexpr size_t kMostKindWalks = 32;

// `fewestKinds`: a first page of one kind is walked in time order by SQLite already
// where the items' index leads; it is left to it.
std::string PlanKeywordPageByKinds(sqlite3* db, const LastPage& page, bool& restsOnRows, size_t fewestKinds = 1) {
  if (page.table != "newstab" && page.table != "clsnewstab") return "";
  const Statement where(page.where);
  const auto split = SplitConjuncts(where, 0, true);
  if (!split) return "";
  std::string keyword;
  std::optional<std::vector<std::string>> kinds;
  for (const auto& c : *split) {
    if (where.Is(c.b, "keyword") && where.Is(c.b + 1, "=") && c.e == c.b + 3 && where.KindAt(c.b + 2) == Kind::Str) {
      if (!keyword.empty()) return "";
      keyword = std::string(where.Text(c.b + 2));
    } else if (IsKindCondition(where, c)) {
      if (!kinds) kinds = KindsNamed(where, c);  // the others stay conditions of every walk
    } else if (!IsDateBound(where, c)) {
      return "";
    }
  }
  if (keyword.empty() || !kinds || kinds->size() > kMostKindWalks || kinds->size() < fewestKinds) return "";
  const bool categorised = page.table == "clsnewstab";
  if (categorised) {
    if (Integer(db, "SELECT count(1) FROM sqlite_master WHERE type='view' AND name='clsnewstab' AND sql=" +
                        Quoted(kCategoryView)) != 1 ||
        Integer(db, "SELECT count(1) FROM keystrings INNER JOIN clstab ON keystrings.clsid = clstab.clsid WHERE "
                    "keystrings.keyword=" + keyword) != 1)
      return "";
    restsOnRows = true;
  }
  std::string walks;
  for (const auto& kind : *kinds)
    walks += (walks.empty() ? "" : " UNION ALL ") + std::string("SELECT dtime,id FROM newstab INDEXED BY newstab_kwtype WHERE newstype=") +
             kind + " AND " + page.where;
  const std::string rows = page.table + " where " + page.where;
  // The first page (r of r) starts at the newest.
  const std::string offset =
      page.r == page.n ? "0" : "(select min(" + page.n + ",count(1))-" + page.r + " from " + rows + ")";
  const std::string planned = "select " + page.columns + " from " + rows + " and id IN (SELECT id FROM (" + walks +
                              " ORDER BY dtime DESC,id DESC LIMIT " + page.r + " OFFSET " + offset +
                              ")) order by dtime desc,id desc";
  return Prepares(db, planned) ? planned : "";  // a file without that index keeps the walk
}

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

}  // namespace
}  // namespace detail

using namespace detail;

bool ReadsCommonWordOnServer(const std::string& sql) { return sql.find(kCommonWordMark) != std::string::npos; }

std::string PlanServerWords(const std::string& sql, ServerWords& server, WordPlan plan) {
  const Statement st(sql);
  const std::string planned = PlanWordsOnServer(server, st, plan);
  if (planned != sql || plan != WordPlan::ByFrequency) return planned;
  const std::string counted = PlanCommonWordCount(server, st);
  return counted.empty() ? planned : counted;
}

std::string PlanKeptCount(const std::string& sql) { return PlanCount(Statement(sql)); }

std::string PlanKeptDayCount(const std::string& sql) { return PlanDayCount(Statement(sql)); }

std::string PlanServerNewestOfCategory(const std::string& sql) { return PlanServerNewestOfCategory(Statement(sql)); }

std::string PlanQuery(sqlite3* db, const std::string& sql, WordPlan plan, bool* restsOnRows) {
  if (restsOnRows) *restsOnRows = false;
  // A block planned with kept candidates before: the same plan, the candidates of now.
  if (plan == WordPlan::ByFrequency) {
    const std::string recalled = RecallWindowPlan(db, sql);
    if (!recalled.empty()) {
      if (restsOnRows) *restsOnRows = true;
      return recalled;
    }
  }
  const Statement st(sql);
  const CheckScope checks(db);
  std::string planned = PlanFileCount(st);
  if (planned.empty()) {
    planned = PlanWordCount(db, st);
    if (restsOnRows && !planned.empty()) *restsOnRows = true;
  }
  if (planned.empty()) planned = PlanFileDayCount(db, st, plan, restsOnRows);
  if (planned.empty()) {
    // A last page keeps its word conditions, and their candidates from the index.
    LastPage parts;
    const std::string lastPage = PlanLastPage(st, &parts);
    bool byKindsRests = false;
    std::optional<LastPage> first;
    if (lastPage.empty()) first = FirstPageOf(st);
    const std::string byKinds = !lastPage.empty() ? PlanKeywordPageByKinds(db, parts, byKindsRests)
                                : first           ? PlanKeywordPageByKinds(db, *first, byKindsRests, 2)
                                                  : "";
    if (!byKinds.empty()) {
      planned = byKinds;
      if (restsOnRows) *restsOnRows = byKindsRests;
    } else {
      bool windowRests = false;
      const std::string window =
          lastPage.empty() && plan == WordPlan::ByFrequency ? PlanWindowWords(db, st, windowRests) : "";
      if (!window.empty() && restsOnRows) *restsOnRows = windowRests;
      planned = !window.empty()     ? window
                : lastPage.empty() ? PlanWords(db, st, plan)
                                   : PlanWords(db, Statement(lastPage), plan);
    }
  }
  if (planned == sql && plan == WordPlan::ByFrequency) {
    const std::string walk = PlanNewestOfCategory(db, st);
    if (!walk.empty()) planned = walk;
  }
  // A file without the index or the counts (or another engine's text) keeps the statement.
  return planned != sql && Prepares(db, planned) ? planned : sql;
}

}  // namespace fulltext
