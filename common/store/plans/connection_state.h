#pragma once
// What the planner keeps per SQLite connection (plans remembered, answers of checks,
// the words' window) lives in maps of its own, keyed by the connection's handle. Two
// rules make them safe: each map and its mutex are made with new and never destroyed
// (`auto& g_map = *new ...;`: a connection closed while the program's statics are
// destroyed still finds them), and a connection's entry goes when the connection
// closes (WhenClosed), so a connection opened later at the same address starts with
// nothing.
#include <sqlite3.h>

namespace fulltext::detail {

// Calls gone(db) when the connection closes: the destructor of a function `name`
// that is never called. False when it could not be registered; SQLite has then called
// gone(db) at once.
inline bool WhenClosed(sqlite3* db, const char* name, void (*gone)(void*)) {
  static const auto never = [](sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_null(context); };
  return sqlite3_create_function_v2(db, name, 0, SQLITE_UTF8, db, never, nullptr, nullptr, gone) == SQLITE_OK;
}

}  // namespace fulltext::detail
