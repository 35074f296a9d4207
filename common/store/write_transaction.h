#pragma once
// A write transaction that takes the write lock when it begins (the file's BEGIN IMMEDIATE;
// a server's BEGIN),
// waiting for another writer as patiently as any statement does. Rolled back when it
// goes out of scope uncommitted.
class Connection;

class WriteTransaction {
 public:
  // Throws StoreError when the lock cannot be had.
  explicit WriteTransaction(Connection& db);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  // Throws StoreError; the transaction is then rolled back.
  void Commit();

 private:
  Connection& db_;
  bool open_ = true;
};
