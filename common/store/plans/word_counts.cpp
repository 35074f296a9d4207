#include "common/store/plans/counts.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/store/cjk_tokenizer.h"
#include "common/store/plans/day_term_count.h"
#include "common/store/plans/archive.h"
#include "common/store/plans/conditions.h"
#include "common/store/plans/file_archive.h"
#include "common/store/plans/words.h"

namespace fulltext::detail {

// ---- Counts of words, read from the index alone.

namespace {

// Where every item of the archive meets the date conditions: the oldest and the newest
// dated item do, and no item is without a date.
bool DatesHoldAll(sqlite3* db, const std::string& dates) {
  if (dates.empty()) return true;
  const std::string ends[] = {"", " desc"};
  for (const auto& end : ends)
    if (Integer(db, "SELECT count(1) FROM (SELECT dtime FROM newstab WHERE dtime IS NOT NULL ORDER BY dtime" + end +
                        " LIMIT 1) WHERE " + dates) != 1)
      return false;
  return Integer(db, "SELECT count(1) FROM newstab WHERE dtime IS NULL") == 0;
}

// Where the categories join every item's keyword exactly once, as clsnewstab joins them
// (no item of a keyword that is gone, no keyword listed twice).
bool CategoriesJoinEachOnce(sqlite3* db, const std::string& kinds) {
  return Integer(db, "SELECT count(1) FROM newstab_counts c WHERE c.n>0 AND (" + kinds +
                         ") AND (SELECT count(1) FROM keystrings INNER JOIN clstab ON keystrings.clsid = "
                         "clstab.clsid WHERE keystrings.keyword = c.keyword) <> 1") == 0;
}

// The index expression of the kinds the conditions leave (the items holding one of the
// kinds named, or none of them), when the index tells those kinds from the others for
// every kind the archive holds: "" for every kind, nullopt when it cannot.
std::optional<std::string> KindExpression(sqlite3* db, const std::string& kinds) {
  struct KindCount {
    std::optional<std::string> kind;
    bool in = false;
    double n = 0;
  };
  std::vector<KindCount> all;
  double in = 0, out = 0;
  for (const auto& row : Rows(db, "SELECT newstype, coalesce((" + kinds +
                                      "),0), sum(n) FROM newstab_counts WHERE n>0 GROUP BY newstype")) {
    if (row.size() != 3 || !row[1] || !row[2]) return std::nullopt;
    all.push_back({row[0], *row[1] != "0", std::atof(row[2]->c_str())});
    (all.back().in ? in : out) += all.back().n;
  }
  if (out == 0) return "";
  if (in == 0) return std::nullopt;
  // The index tells the kinds named (all of them whole terms) from the others: the
  // items it counts are those of a kind holding a named one, or (`exclude`) holding
  // none. Exact when, for every kind held, that is whether the conditions leave it.
  auto exact = [&](bool exclude) {
    for (const auto& named : all)
      if (named.in != exclude && (!named.kind || !cjk::IsWholeTerm(*named.kind))) return false;
    for (const auto& k : all) {
      bool holds = false;
      for (const auto& named : all)
        if (named.in != exclude && k.kind && k.kind->find(*named.kind) != std::string::npos) holds = true;
      const bool counted = exclude ? !holds : holds;
      if (counted != k.in) return false;
    }
    return true;
  };
  // The shorter list of items is read.
  bool exclude = out < in;
  if (!exact(exclude)) exclude = !exclude;
  if (!exact(exclude)) return std::nullopt;
  std::string terms;
  for (const auto& k : all)
    if (k.in != exclude) terms += (terms.empty() ? "\"" : " OR \"") + *k.kind + "\"";
  return std::string(exclude ? " NOT " : " AND ") + "({newstype} : (" + terms + "))";
}

// ---- Counts of a date window, by the items' days.
//
// The index holds each item's day as a term ("d20261210", "dx" where the stored dtime
// does not begin with a real date). A dtime text that begins with day D compares with
// a bound that begins with another day as D compares with that day, so every item of a
// day strictly between the bounds' days meets them all: those days are counted from
// the index alone. The items of the bounds' own days are tested against the statement's
// date conditions in the time index, without reading them: an item's day term is
// "dD" exactly when its dtime is a text beginning with D, and such texts lie between
// D and the next day's D+1 (a number sorts before every text, a blob after), so the
// range [D, D+1) of the time index holding substr(dtime,1,10)=D are that day's items;
// the index gives which of them hold the words and the kinds. The "dx" items (few or
// none) are read and tested.

std::string DayCount(const Statement& st, const std::vector<Conjunct>& bounds, const std::string& match,
                     const std::string& dates, bool rare) {
  // The whole days lie after `after` and before `before` (texts "yyyy-mm-dd").
  std::string after = "date(" + ArchiveEnd(false) + ",'-1 day')", before = "date(" + ArchiveEnd(true) + ",'+1 day')";
  std::string boundTerms;  // the index terms of the bounds' days, as SQL
  std::string boundDays;   // the bounds' days, one row each ("union" leaves each day once)
  std::string from = "b.day", to = "date(b.day,'+1 day')";  // what of such a day the bounds leave
  std::string inRange;
  bool lower = false, upper = false;
  for (const auto& b : bounds) {
    const std::string value = "(" + TextOf(st, {b.b + 2, b.e}) + ")";
    const std::string day = "substr(" + value + ",1,10)";
    const bool isLower = st.Is(b.b + 1, ">") || st.Is(b.b + 1, ">=");
    (isLower ? after : before) += "," + day;
    (isLower ? lower : upper) = true;
    (isLower ? from : to) += "," + value;
    // The statement's own condition, tested on each entry of the range ("+": not a
    // bound of the range, which is the day's).
    inRange += " and +newstab.dtime" + st.Sql().substr(st.End(b.b), st.End(b.e - 1) - st.End(b.b));
    boundTerms += "||' OR \"d'||replace(" + day + ",'-','')||'\"'";
    boundDays += (boundDays.empty() ? "select " : " union select ") + day + " as day";
  }
  // (Of one value, max() and min() would be the aggregates.)
  if (lower) after = "max(" + after + ")", from = "max(" + from + ")";
  if (upper) before = "min(" + before + ")", to = "min(" + to + ")";
  const std::string wholeDays =
      "(with recursive d(x) as (select date(" + after + ",'+1 day') union all select date(x,'+1 day') from d where x<" +
      before + ") select coalesce(group_concat('\"d'||replace(x,'-','')||'\"',' OR '),'\"dnone\"') from d where x<" +
      before + ")";
  const std::string ofDays = Quoted("(" + match + ") AND {itemday} : (");
  // The bounds' days: of each, the range of the time index that the bounds leave (the
  // days outside them leave none); the items holding the words and kinds from the index.
  // (max() and min() of texts compare as dtime does; the range takes in its ends, the
  // statement's own conditions decide, tested last: most entries fail the words.)
  const std::string ofBoundDays =
      "(select count(1) from (" + boundDays + ") b cross join newstab where newstab.dtime>=" + from +
      " and newstab.dtime<=" + to + " and +newstab.id IN (select rowid from newstab_fts where newstab_fts MATCH (" + ofDays + "||'\"dnone\"'" +
      boundTerms + "||')')) and substr(newstab.dtime,1,10)=b.day" + inRange + ")";
  const std::string ofWholeDays =
      "select count(1) from newstab_fts where newstab_fts MATCH (" + ofDays + "||" + wholeDays + "||')'))";
  // Words held by few items: their items of the bounds' days are fewer than the day's
  // entries, and are read instead.
  if (rare)
    return ofWholeDays + "+(select count(1) from newstab where id IN (select rowid from newstab_fts where newstab_fts "
                         "MATCH (" + ofDays + "||'\"dx\"'" + boundTerms + "||')')) and " + dates;
  return ofWholeDays + "+" + ofBoundDays +
         "+(select count(1) from newstab where id IN (select rowid from newstab_fts where newstab_fts MATCH (" + ofDays +
         "||'\"dx\")')) and " + dates;
}

}  // namespace

std::string PlanWordCount(sqlite3* db, const Statement& st) {
  const auto head = ReadCountHead(st);
  if (!head || !st.Is(head->next, "where")) return "";
  const size_t countEnd = head->countEnd, from = head->from;
  const bool categorised = head->categorised;
  const auto split = SplitConjuncts(st, head->next + 1, false);
  if (!split) return "";
  const std::vector<Conjunct>& conjuncts = *split;
  const std::vector<Unit> units = FindUnits(st);
  std::string words, dates, kinds;
  std::vector<Conjunct> bounds;
  std::vector<std::string> unitExpressions;
  for (const auto& c : conjuncts) {
    auto unit = std::find_if(units.begin(), units.end(), [&](const Unit& u) { return u.b == c.b && u.e == c.e; });
    if (unit != units.end()) {
      for (const auto& w : unit->conditions)
        if (!cjk::IsWholeTerm(w.word)) return "";
      const std::string expression = UnitExpression(*unit, kItems);
      if (expression.empty()) return "";
      unitExpressions.push_back(expression);
      words += (words.empty() ? "(" : " AND (") + expression + ")";
    } else if (IsDateBound(st, c)) {
      dates += (dates.empty() ? "" : " AND ") + TextOf(st, c);
      bounds.push_back(c);
    } else if (IsKindCondition(st, c)) {
      kinds += (kinds.empty() ? "(" : " AND (") + TextOf(st, c) + ")";
    } else {
      return "";
    }
  }
  if (words.empty()) return "";
  if (kinds.empty()) kinds = "1";
  if (categorised && !CategoriesJoinEachOnce(db, kinds)) return "";
  const auto kindExpression = KindExpression(db, kinds);
  if (!kindExpression) return "";
  // An index built before it held the kind (until the upgrade builds it again) would
  // fail only when read: the statement keeps its plan.
  if (!kindExpression->empty() &&
      Integer(db, "SELECT count(1) FROM sqlite_master WHERE name='newstab_fts' AND sql LIKE '%newstype%'") != 1)
    return "";
  const std::string match = "(" + words + ")" + *kindExpression;
  // The index counts the items it holds; those not yet indexed are counted by the
  // statement's own conditions.
  const std::string pending = "(SELECT count(1) FROM " + std::string(st.Text(head->table)) +
                              " WHERE id IN (" + PendingIds(kItems) + ") AND (" +
                              st.Sql().substr(st.Begin(head->next + 1)) + "))";
  const std::string alias = st.Sql().substr(st.Begin(countEnd + 1), st.Begin(from) - st.Begin(countEnd + 1));
  if (DatesHoldAll(db, dates)) {
    // One word: its lists by day and kind counted from the terms alone, where the file
    // has them.
    if (IndexHoldsDays(db)) {
      const std::string byDayTerms = DayTermCount(db, {unitExpressions, {}, dates, match, kinds, false});
      if (!byDayTerms.empty()) return "select (" + byDayTerms + ")+" + pending + alias;
    }
    return "select (select count(1) from newstab_fts where newstab_fts MATCH " + Quoted(match) + ")+" + pending + alias;
  }
  // Dates that leave items out: counted by the items' days.
  if (!IndexHoldsDays(db))
    return "";
  for (const auto& b : bounds)
    if (!BeginsWithDay(st, b)) return "";
  // Rare: held by fewer than one item in kItemReadsPerEntry (an item read costs about
  // as much as that many entries of the time index).
  const double items = ArchiveOf(db, kItems).rows;
  const auto few = static_cast<std::int64_t>(items / kItemReadsPerEntry);
  const std::int64_t holding = CountUpTo(db, kItems, match, few);
  const bool rare = holding >= 0 && holding < few;
  std::vector<std::string> boundTexts;
  for (const auto& b : bounds) boundTexts.push_back(TextOf(st, b));
  const std::string byDayTerms = DayTermCount(db, {unitExpressions, boundTexts, dates, match, kinds, rare});
  if (!byDayTerms.empty()) return "select (" + byDayTerms + ")+" + pending + alias;
  return "select (" + DayCount(st, bounds, match, dates, rare) + ")+" + pending + alias;
}

}  // namespace fulltext::detail
