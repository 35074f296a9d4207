#pragma once
// Which items a statement reads (the items or the subscriptions' items, each with its
// full-text index) and its word conditions, as one look-up of the index serves them.
#include <string>
#include <vector>

#include "common/store/plans/statement.h"

namespace fulltext::detail {

// ---- Which items a statement reads.

struct Family {
  const char* table;  // the stored table
  const char* index;  // its full-text index
  std::vector<std::string> columns;
};
extern const Family kItems;
extern const Family kSubscriptionItems;

// The ids of the items written but not yet indexed (fulltext_schema.h): those listed,
// and those above the id up to which the index holds the items.
std::string PendingIds(const Family& family);

// The candidates of an index look-up: the rows the index finds and every row not yet
// indexed (an item is in one or the other). The statement's own conditions then decide.
std::string Candidates(const Family& family, const std::string& expression);

// The family of every table the statement reads, when each "from" names one table
// (or a sub-select) of one family and nothing is joined; else nullptr. Then "id" in
// its conditions is the row id of that family's table.
const Family* FamilyOf(const Statement& st);

// ---- Word conditions.

// instr(lower(lower(col)),lower(lower('word')))<>0 as the translation writes the
// programs' instr(1,LCase(col),LCase('word'),0)<>0 (on a server strpos(...)); any
// number of lower() on either side.
struct Condition {
  size_t b = 0, e = 0;  // tokens
  std::string column;
  std::string word;
  size_t wordB = 0, wordE = 0;  // tokens of the word as the statement lowers it
};

// A condition alone, or "( c or c ... )": what one index look-up serves.
struct Unit {
  size_t b = 0, e = 0;  // tokens
  std::vector<Condition> conditions;
};

std::vector<Unit> FindUnits(const Statement& st);

// The index expression for a unit: "{col col} : (terms)" per word, joined by OR; ""
// when a condition names a column the index does not hold or a word without terms.
std::string UnitExpression(const Unit& unit, const Family& family);

}  // namespace fulltext::detail
