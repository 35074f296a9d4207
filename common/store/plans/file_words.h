#pragma once
// Word conditions on a file: where a word is rare enough, the index's rows (and the items
// not yet indexed) as the candidates the condition then decides.
#include <functional>
#include <string>

#include "common/store/fulltext_plan.h"
#include "common/store/plans/statement.h"

struct sqlite3;

namespace fulltext::detail {

// `candidatesOf`, when given, writes the select of a unit's candidate ids from its
// index expression (an SQL literal) in place of Candidates.
std::string PlanWords(sqlite3* db, const Statement& st, WordPlan plan,
                      const std::function<std::string(const std::string&)>& candidatesOf = {});

// The newest items of a category holding rare words, in a window: the items holding
// them inside the window's bounds read once and kept for the blocks that follow.
// `wordsAsWritten`, when given, is set where the words were weighed and found too
// common for the index: PlanWords(db, st, ByFrequency) then leaves the statement as it
// is, and need not weigh them again.
std::string PlanWindowWords(sqlite3* db, const Statement& st, bool& restsOnRows, bool* wordsAsWritten = nullptr);

}  // namespace fulltext::detail
