#include "common/store/write_transaction.h"

#include "common/store/connection.h"

WriteTransaction::WriteTransaction(Connection& db) : db_(db) { db_.BeginTransaction(); }

WriteTransaction::~WriteTransaction() {
  if (open_) db_.RollbackTransaction();
}

void WriteTransaction::Commit() {
  db_.CommitTransaction();
  open_ = false;
}
