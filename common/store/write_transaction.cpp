#include "common/store/write_transaction.h"

#include <sqlite3.h>

#include <string>

#include "common/store/connection.h"
#include "common/store/file_health.h"

namespace {
// Runs SQLite text; the busy time-out of the connection applies to the lock.
void Run(Connection& db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db.Handle(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
    NoteEngineError(db.Handle());
    const std::string message = error ? error : sql;
    sqlite3_free(error);
    throw StoreError(message);
  }
}
}  // namespace

WriteTransaction::WriteTransaction(Connection& db) : db_(db) { Run(db_, "BEGIN IMMEDIATE"); }

WriteTransaction::~WriteTransaction() {
  if (open_) sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::Commit() {
  Run(db_, "COMMIT");
  open_ = false;
}
