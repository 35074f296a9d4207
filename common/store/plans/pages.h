#pragma once
// Pages of a list: a later page walked from its place in time order, a keyword's page
// merged from walks per kind, and the newest items of a category (file; server).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/store/fulltext_plan.h"
#include "common/store/plans/statement.h"

struct sqlite3;

namespace fulltext::detail {

// The parts of a later page's statement that PlanLastPage read: the select list, the
// table, its conditions ("" for none), and the r of n.
struct LastPage {
  std::string columns, table, where, r, n;
};

// A later page's statement walked from its place in time order; "" for another.
std::string PlanLastPage(const Statement& st, LastPage* parts = nullptr);

// A first page, "select C from T where W order by dtime desc,id desc limit n", as the
// parts of a later page of n of n.
std::optional<LastPage> FirstPageOf(const Statement& st);

// A page of one keyword's items merged from a walk per kind on the index of the
// keyword, kind and time; "" where that does not serve.
// `fewestKinds`: a first page of one kind is walked in time order by SQLite already
// where the items' index leads; it is left to it.
std::string PlanKeywordPageByKinds(sqlite3* db, const LastPage& page, bool& restsOnRows, size_t fewestKinds = 1);

// "select <columns> from clsnewstab where <conditions> order by dtime desc[,id desc]
// limit n", one select: where its "from" and "order" stand and the token of n.
struct NewestOfCategory {
  size_t from, order, limit;
};
std::optional<NewestOfCategory> ReadNewestOfCategory(const Statement& st);

// Whether the file's category view (clsnewstab) is the join of the shipped layout, which
// the walks are written for.
bool CategoryViewIsShipped(sqlite3* db);

// The newest items of a category holding common words, walked in time order once.
std::string PlanNewestOfCategory(sqlite3* db, const Statement& st);

// The newest items of a category on a server, their ids found on the time index first.
std::string PlanServerNewestOfCategory(const Statement& st);
// The same ids merged from one walk per keyword and kind of the category.
std::string ServerCategoryWalks(const Statement& st);
std::string PlanServerNewestOfCategoryByKeyword(const Statement& st, const std::vector<KeywordWalk>& walks);

}  // namespace fulltext::detail
