#pragma once
// The answers of the queries a plan of fulltext_plan.h checks the file with (which
// kinds the archive holds, how the categories join the keywords, the ends of the time
// index), kept per connection for as long as the file is the same: no change committed
// by this connection or another and no change of the schema since they were read. A
// count that the checks allow is planned again before each run; while nothing was
// written in between, that costs a look-up instead of the queries.
//
// Not kept: answers read inside an open transaction (a rollback would take back what
// they saw) and queries that name the clock (jet_now), whose answers change with time.
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace fulltext {

using CheckRow = std::vector<std::optional<std::string>>;

// While one lives on a thread, CheckedRows on that connection reads the file's
// version once (at the start) and answers from what was kept for that version.
class CheckScope {
 public:
  explicit CheckScope(sqlite3* db);
  ~CheckScope();
  CheckScope(const CheckScope&) = delete;
  CheckScope& operator=(const CheckScope&) = delete;
};

// The rows of `sql` (every column as text, NULL as nullopt); one row of no columns
// when it does not prepare.
std::vector<CheckRow> CheckedRows(sqlite3* db, const std::string& sql);

}  // namespace fulltext
