#include "common/store/plans/pages.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/store/plans/archive.h"
#include "common/store/plans/conditions.h"
#include "common/store/plans/file_archive.h"
#include "common/store/plans/words.h"

namespace fulltext::detail {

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

namespace {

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

}  // namespace

std::optional<NewestOfCategory> ReadNewestOfCategory(const Statement& st) {
  size_t from = 0, order = 0;
  for (size_t k = 0; k < st.size(); ++k) {
    if (k > 0 && st.Is(k, "select")) return std::nullopt;
    if (st.Is(k, "from")) {
      if (from) return std::nullopt;
      from = k;
    }
    if (st.Is(k, "order")) order = k;
  }
  if (!from || !st.Is(from + 1, "clsnewstab") || !st.Is(from + 2, "where") || !order) return std::nullopt;
  size_t k = order + 1;
  if (!st.Is(k++, "by") || !st.Is(k++, "dtime") || !st.Is(k++, "desc")) return std::nullopt;
  if (st.Is(k, ",") && st.Is(k + 1, "id") && st.Is(k + 2, "desc")) k += 3;
  if (!st.Is(k, "limit") || k + 2 != st.size() || st.KindAt(k + 1) != Kind::Num) return std::nullopt;
  return NewestOfCategory{from, order, k + 1};
}

bool CategoryViewIsShipped(sqlite3* db) {
  return Integer(db, "SELECT count(1) FROM sqlite_master WHERE type='view' AND name='clsnewstab' AND sql=" +
                         Quoted(kCategoryView)) == 1;
}

std::string PlanNewestOfCategory(sqlite3* db, const Statement& st) {
  // The shape: one select of named columns, its conditions, the order and the limit.
  const auto shape = ReadNewestOfCategory(st);
  if (!shape) return "";
  const size_t from = shape->from, order = shape->order;
  for (size_t k = 0; k < from; ++k)
    if (st.Is(k, "*")) return "";
  const double limit = std::atof(std::string(st.Text(shape->limit)).c_str());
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
  if (!CategoryViewIsShipped(db)) return "";
  // How many entries the walk reads (the items of the category's kinds and the items
  // holding the words spread alike over the archive: limit * items/ofCategory *
  // items/holding, each find costing items/holding item reads), against the walks per
  // keyword and kind, each reading items until it finds the words ((walks + limit) *
  // items/holding item reads). Both sides grow alike with items/holding, so the choice
  // needs only to know that some item holds the words, not how many do (counting a
  // common word's entries over a large archive was most of a new word's first page).
  const double items = ArchiveOf(db, kItems).rows;
  const auto counts = Rows(db, "SELECT coalesce(sum(n),0), count(1) FROM clsnewstab_counts WHERE clsid=" + category +
                                   " AND n>0 AND (" + kinds + ")");
  if (counts.size() != 1 || counts[0].size() != 2 || !counts[0][0] || !counts[0][1]) return "";
  const double ofCategory = std::atof(counts[0][0]->c_str()), walks = std::atof(counts[0][1]->c_str());
  if (items <= 0 || ofCategory <= 0 || CountUpTo(db, kItems, words, 1) <= 0) return "";
  if (limit * items / ofCategory + limit * kItemReadsPerEntry >= (walks + limit) * kItemReadsPerEntry) return "";
  const std::string& s = st.Sql();
  return s.substr(0, st.End(from)) + " " + kCategoryWalk + " where itemkeyword IN (SELECT keyword FROM keystrings WHERE clsid=" +
         category + ") and " + s.substr(st.Begin(from + 3));
}

}  // namespace fulltext::detail
