#pragma once
// A newest-first page of items of several kinds, planned on a server as one ordered
// walk per kind. PostgreSQL (before 17) walks an index in order only with a kind
// list turned into a filter on the table's rows, so "newstype in ('博客','论坛',...)
// ... order by dtime desc limit 10" either reads every item of the window and sorts
// them, or reads item after item along the time index. Each kind alone is a plain
// equality that the index answers in time order:
//
//   SELECT * FROM ((SELECT <cols> ... newstype='博客' ... ORDER BY <order> LIMIT n)
//                  UNION ALL (... newstype='论坛' ...) ...) AS by_kind ORDER BY <order> LIMIT n
//
// The same rows in the same order: every row of the page is among the first n of its
// own kind, and the order is the statement's own (pages order by time and id).
// Only for pages of 50 rows or more: a short list (the overview's blocks of ten) is
// found sooner by the one walk (1,000,000 items: a category's block of 10 read 601
// buffers as written and 1,342 split; its page of 200 read 12,140 as written and 5,671
// split).
#include <string>

namespace pgplan {

// `sql`: a server query. The per-kind form of a "SELECT <plain columns> FROM <one
// table or view> WHERE <conditions joined by AND, one of them newstype IN (<two or
// more texts>)> ORDER BY <columns among those selected> LIMIT n [OFFSET m]", or ""
// for any other statement.
std::string PlanKindUnion(const std::string& sql);

}  // namespace pgplan
