#pragma once
// The newest items of a category on a server, merged from one walk per keyword and kind.
//
// The walk of the time index meets every item of every keyword down to the last one it
// gives, each tested against the category's keywords (texts that ignore case: each test
// folds the item's keyword), ~11,000 entries for 200 items of a category holding a
// twentieth of the archive. A walk per keyword and kind on the index of keyword, kind
// and time reads that keyword's items of that kind newest first and no further than the
// limit; the server merges the walks in time order and stops at the limit: about as
// many entries as items given, plus a descent of the index per walk. A category of many
// keywords (or a statement of many kinds) needs many walks, whose descents and plan
// then cost more than the time walk's tests: there the time walk stays.
#include <functional>
#include <string>
#include <vector>

#include "common/store/fulltext_plan.h"

namespace pgplan {

// The most walks a statement is merged from; more keep the walk of the time index.
constexpr size_t kMostKeywordWalks = 64;

// fulltext::PlanServerNewestOfCategoryByKeyword for `sql`, with the walks the server
// lists (`ask` runs ServerCategoryWalks' select and returns its rows), where there are
// 1 to kMostKeywordWalks; "" otherwise (no such statement, no walk, too many).
std::string NewestOfCategoryByKeyword(
    const std::string& sql, const std::function<std::vector<fulltext::KeywordWalk>(const std::string&)>& ask);

}  // namespace pgplan
