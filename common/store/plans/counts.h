#pragma once
// Counts of the items ("select count(1) [as x] from newstab|clsnewstab ...") read from
// the kept counts, the counts per day or the index instead of every item.
#include <cstddef>
#include <optional>
#include <string>

#include "common/store/fulltext_plan.h"
#include "common/store/plans/statement.h"

struct sqlite3;

namespace fulltext::detail {

// ---- Counts of the items.

// The opening "select count(1) [as x] from newstab|clsnewstab" of a count statement
// (count(*) too): where its parts stand.
struct CountHead {
  size_t countBegin;  // "count"
  size_t countEnd;    // its ")"
  size_t from;        // "from"
  size_t table;       // newstab or clsnewstab
  bool categorised;   // clsnewstab
  size_t next;        // the token after the table
};

std::optional<CountHead> ReadCountHead(const Statement& st);

// A whole-archive count naming only the keyword, the kind and the category, read from
// the kept counts.
std::string PlanCount(const Statement& st);

// A whole-archive count on a file: the kept counts hold the items the index holds
// (fulltext_schema.h); the items not yet taken in are counted by the statement's own
// conditions (the two sets are disjoint).
std::string PlanFileCount(const Statement& st);

// "select count(1) as tot from newstab|clsnewstab where ..." whose conditions are word
// conditions that the index decides alone (IsWholeTerm), conditions of the kind, and
// dates that every item meets: the number of index entries that hold the words and the
// kinds, without reading an item.
std::string PlanWordCount(sqlite3* db, const Statement& st);

// A count of a date window on a file, from the kept counts per day and the items of
// the days the window cuts.
std::string PlanFileDayCount(sqlite3* db, const Statement& st, WordPlan plan, bool* restsOnRows);

// A count of a date window on a server, from the counts per day and the items of the
// days the window cuts.
std::string PlanDayCount(const Statement& st);

}  // namespace fulltext::detail
