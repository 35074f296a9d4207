#pragma once
// Word conditions on a server (its index of terms, postgres/pg_word_index.h), and
// counts of a common word's items there.
#include <string>

#include "common/store/fulltext_plan.h"
#include "common/store/plans/archive.h"
#include "common/store/plans/statement.h"
#include "common/store/plans/words.h"

namespace fulltext::detail {

// newsdesk_terms(<the family's indexed columns>).
const char* TermsOf(const Family& family);

// The archive's size and dates on a server, kept for a minute per connection.
Archive ServerArchive(ServerWords& server, const Family& family);

// The tsquery that the items holding any of the unit's words match; "" when a
// condition names a column the index does not hold or a word without terms.
std::string ServerUnitTerms(const Statement& st, const Unit& unit, const Family& family);

// The word conditions as PlanServerWords writes them, by the words' frequency.
std::string PlanWordsOnServer(ServerWords& server, const Statement& st, WordPlan plan);

// A count of a common word's items that reads the index's candidates alone; "" where
// the scan is as cheap.
std::string PlanCommonWordCount(ServerWords& server, const Statement& st);

// A count of a term whose items the server counts per day (postgres/pg_term_counts.h)
// over a date window: the kept counts of the days wholly inside it, the items of the
// days it cuts; "" where the term is not kept or another condition is not of a count row.
std::string PlanServerTermCount(ServerWords& server, const Statement& st);

// Said in the statement so that the engine gives it the server's parallel workers.
extern const char* const kCommonWordMark;

}  // namespace fulltext::detail
