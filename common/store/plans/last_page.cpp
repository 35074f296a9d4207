#include "common/store/plans/pages.h"

#include <cstdlib>

namespace fulltext::detail {

// ---- The last pages of a list.
//
// A later page of a list is the last r rows of the first n in time order, newest first:
//   select C from (select C from (select C from T where W order by dtime desc,id desc
//   limit n) order by dtime,id limit r) order by dtime desc,id desc
// which reads and sorts all n rows. (dtime, id) orders the rows wholly, so those are the
// rows at places min(n, count)-r+1 ... min(n, count) of that order: the walk in time
// order skips the rows before them on the index alone and reads r rows.

namespace {

// The token after the bracket that opens at `open`; 0 when it does not close.
size_t AfterBracket(const Statement& st, size_t open) {
  int depth = 0;
  for (size_t k = open; k < st.size(); ++k) {
    if (st.Is(k, "(")) ++depth;
    if (st.Is(k, ")") && --depth == 0) return k + 1;
  }
  return 0;
}

}  // namespace

std::string PlanLastPage(const Statement& st, LastPage* parts) {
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

}  // namespace fulltext::detail
