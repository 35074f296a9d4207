#include "common/store/plans/pages.h"

#include <algorithm>
#include <vector>

#include "common/store/plans/conditions.h"
#include "common/store/plans/file_archive.h"

namespace fulltext::detail {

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

namespace {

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

constexpr size_t kMostKindWalks = 32;

}  // namespace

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

std::string PlanKeywordPageByKinds(sqlite3* db, const LastPage& page, bool& restsOnRows, size_t fewestKinds) {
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
    if (!CategoryViewIsShipped(db) ||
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

}  // namespace fulltext::detail
