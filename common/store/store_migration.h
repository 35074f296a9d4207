#pragma once
// Moving a desk to a server: every table of a news.mdb file copied into a PostgreSQL
// database that holds no items yet, in one transaction. The server's layout is the
// programs' own (UpgradeSchema makes it where the database is empty); each table's
// rows keep their ids, each identity goes on after the largest id copied, date-times
// and text arrive as they are (text without NUL, which no server text holds). Either
// every row arrives, with the same number of rows in every table as in the file,
// or nothing of the copy does.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/store/store_error.h"

// The server database holds items (or a team's keywords and sources) already: the
// copy would mix two desks. what() is the message for the user (GBK).
class MigrationRefused : public StoreError {
 public:
  using StoreError::StoreError;
};

struct MigratedTable {
  std::string name;  // as the file names it
  std::int64_t fileRows = 0;
  std::int64_t serverRows = 0;
};

struct MigrationResult {
  std::vector<MigratedTable> tables;
  // Values the server's column could not take (a date that is no date, a number
  // column holding text), stored empty; and texts that were no valid UTF-8, whose
  // broken bytes became '?'.
  std::int64_t emptiedValues = 0;
  std::int64_t repairedTexts = 0;
};

// `table` (as the file names it) is being copied; `done` of `total` rows of all
// tables are. Called at each table's start and every few thousand rows. An
// exception thrown here ends the copy, rolled back.
using MigrationProgress = std::function<void(const std::string& table, std::int64_t done, std::int64_t total)>;

// Copies the file `filePath` into the server `conninfo` (a libpq connection string
// or URI without a password, GBK as news.ini holds it). Throws MigrationRefused when
// the server database is not empty, StoreError when the file or the server fails
// (nothing copied stays on the server).
MigrationResult MigrateToServer(const std::string& filePath, const std::string& conninfo,
                                const MigrationProgress& progress = {});
