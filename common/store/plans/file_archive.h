#pragma once
// The file a plan is made for, asked what it holds: the archive's size and dates and how
// many items hold a word, each kept for a minute per connection; the queries of the
// checks; whether a planned text prepares.
#include <cstdint>
#include <string>
#include <vector>

#include "common/store/plans/plan_checks.h"
#include "common/store/plans/archive.h"
#include "common/store/plans/statement.h"
#include "common/store/plans/words.h"

struct sqlite3;

namespace fulltext::detail {

Archive ArchiveOf(sqlite3* db, const Family& family);

// How many items the expression matches, counted up to `bound` (above it: bound + 1),
// with the items not yet indexed; -1 when the index cannot be asked (no index in this
// file).
std::int64_t CountUpTo(sqlite3* db, const Family& family, const std::string& expression, std::int64_t bound);

// The items of the one keyword or category the statement names, from the kept counts:
// the rows its keyword index reads. Infinity when it names none.
double ItemsNamed(sqlite3* db, const Statement& st, const Family& family);

std::string Quoted(const std::string& text);

// An SQL expression: the day ("yyyy-mm-dd") of the oldest (or newest) item whose dtime
// begins with a real date.
std::string ArchiveEnd(bool newest);

// The rows of one query of the checks (all columns as text; NULL as nullopt).
using Row = CheckRow;
std::vector<Row> Rows(sqlite3* db, const std::string& sql);

std::int64_t Integer(sqlite3* db, const std::string& sql);

bool Prepares(sqlite3* db, const std::string& sql);

// Whether the file's full-text index holds each item's day (the term "itemday"); an
// index built before it did cannot be asked for a day.
bool IndexHoldsDays(sqlite3* db);

}  // namespace fulltext::detail
