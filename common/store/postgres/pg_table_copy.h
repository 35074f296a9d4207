#pragma once
// Whole tables written into a PostgreSQL database in one transaction, row after row
// through COPY: what moving a desk's file to a server needs, and faster by far than
// one statement per row. Its own libpq connection, apart from the programs' Connection,
// so that nothing else runs inside the transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;

class PgTableCopy {
 public:
  struct Column {
    std::string name;  // as the catalogue holds it (UTF-8)
    enum class Kind { Text, Number, DateTime } kind = Kind::Text;
    bool identity = false;  // numbered by the server when a row brings no value
  };

  // `conninfo`: a libpq connection string or URI (UTF-8) that carries no password.
  // Throws StoreError (GBK text) when the server cannot be reached.
  explicit PgTableCopy(const std::string& conninfo);
  ~PgTableCopy();
  PgTableCopy(const PgTableCopy&) = delete;
  PgTableCopy& operator=(const PgTableCopy&) = delete;

  // BEGIN; everything until Commit is one transaction. Throws StoreError.
  void Begin();
  void Commit();
  // Safe to call at any time; nothing stays of what the transaction wrote.
  void Rollback();

  // The columns of a table of the current schema (its name in lower case); empty
  // when there is no such table.
  std::vector<Column> Columns(const std::string& table);
  // Holds writers of the tables off until the transaction ends (EXCLUSIVE lock).
  void Lock(const std::vector<std::string>& tables);
  std::int64_t Count(const std::string& table);
  void Clear(const std::string& table);

  // COPY table(columns) FROM STDIN; then Row for each row (nullopt is NULL; texts
  // UTF-8 without NUL), then Finish.
  void Start(const std::string& table, const std::vector<std::string>& columns);
  void Row(const std::vector<std::optional<std::string>>& values);
  void Finish();

  // The identity of `column` goes on after the largest value in the table.
  void MoveIdentityPast(const std::string& table, const std::string& column);

 private:
  void Exec(const std::string& sql);
  void Flush();

  pg_conn* conn_ = nullptr;
  std::string buffer_;  // rows of the running COPY not yet sent
};
