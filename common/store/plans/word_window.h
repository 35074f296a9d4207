#pragma once
// The items holding the search words within a page's date window, read once and kept
// for the statements that follow on the same connection.
//
// An overview page asks, per category and kind, for the newest items holding the
// search words in its window: each of those statements would look the words up in the
// full-text index and read every item holding them in the whole archive, to keep the
// few of the window. Here the first one reads them and keeps the ids of those inside
// the window's bounds in a table of the connection (temp.newsdesk_word_window); the
// next ones read those ids alone.
//
// The kept ids serve a statement only while the file is exactly as it was when they
// were read, and the statement itself tests that when it runs: no commit of another
// connection (data_version), no change of the schema (schema_version), no row changed
// by this connection (total_changes(), which counts every change and never goes back),
// and each bound at least as narrow as when they were read (a bound on the clock,
// dtime>jet_now(-15), moves as the clock does). Otherwise the statement reads the
// index's candidates as before. The items not yet indexed are candidates either way.
// The statement keeps every condition of its own, so its rows are those of the
// statement as written.
#include <chrono>
#include <string>
#include <vector>

struct sqlite3;

namespace fulltext {

// "dtime <op> <value>": op one of >, >=, <, <=; value an SQL expression naming no
// column (a text, jet_now(n)).
struct WindowBound {
  std::string op;
  std::string value;
};

// One look-up of the words in the index.
struct WordLookUp {
  std::string table;       // the items' table, "newstab"
  std::string index;       // its full-text index, "newstab_fts"
  std::string expression;  // what the index is asked (an SQL text literal)
  std::string nothing;     // an expression that the index matches with no row (SQL literal)
  std::string pending;     // a select of the ids of the items not yet indexed
};

// The text of a select of candidate ids for "id IN (...)": the kept ids of the items
// holding the words inside the bounds (read now when what is kept does not serve),
// guarded as above, and the index's and the pending items' ids where the guard fails.
// "" when the ids cannot be kept: no bounds, inside an open transaction, or a failure.
std::string KeptWindowCandidates(sqlite3* db, const WordLookUp& lookUp, const std::vector<WindowBound>& bounds);

// A statement planned with kept candidates: its text before and after the select of
// candidate ids, and what that select was made of. Planning a block again (before each
// run) recalls it instead of reading the statement anew: only the candidates are
// written again, from what is kept (read again when it no longer serves). A plan is
// recalled for a minute, then the statement is planned anew (the words' frequency may
// have changed).
struct WindowPlan {
  WordLookUp lookUp;
  std::vector<WindowBound> bounds;
  std::string before, after;
  std::chrono::steady_clock::time_point at{};  // when remembered (set by RememberWindowPlan)
};
void RememberWindowPlan(sqlite3* db, const std::string& sql, const WindowPlan& plan);
// The plan of `sql` with the candidates of now; "" when none is remembered on this
// connection or the ids cannot be kept now.
std::string RecallWindowPlan(sqlite3* db, const std::string& sql);

}  // namespace fulltext
