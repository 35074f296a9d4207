#pragma once
// A connection to the store: news.mdb, a SQLite file in the program folder (one
// desk), or a PostgreSQL server named in news.ini (a team; store_location.h).
// Each thread opens its own. Statements are written in the Jet dialect the
// programs have always spoken; the connection translates them for its engine
// (see jet_sql.h) and converts text between GBK (the programs) and UTF-8 (both
// engines). On the file, WAL journal and a busy time-out let both programs and
// their threads write at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/core/datetime.h"

#include "common/store/recordset.h"
#include "common/store/store_error.h"

struct sqlite3;
struct JetTranslation;
struct StoreLocation;
class StoreEngine;
class StoreClaims;
class SeenState;
class StorePlace;

class Connection {
 public:
  // Opens an existing database file; throws StoreError when it is missing or unusable.
  explicit Connection(const std::string& path);
  // Opens the server the location names, or else its file; throws StoreError.
  explicit Connection(const StoreLocation& location);
  // Closing lets SQLite refresh the planner's statistics of the tables this
  // connection queried where they are missing or far out of date (PRAGMA optimize,
  // a full analysis, giving up at once while another writer holds the file).
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one Jet statement; returns the number of rows it changed. Throws StoreError.
  int Execute(std::string_view jetSql);
  // Runs one Jet statement on rows (insert, update, delete) whose values are marked '?'
  // and given in `values`, in order: the text stays the same from one call to the next,
  // so it is translated and prepared once however often its values change (a writer of
  // state rows several times a second). A query, a statement that changes the schema
  // and, on a server, one that reads the clock (now) take no values. Returns the
  // number of rows it changed. Throws StoreError.
  int Execute(std::string_view jetSql, const std::vector<Value>& values);
  // Runs one Jet query and returns its rows. Throws StoreError.
  Recordset Open(std::string_view jetSql);
  // The same query as a forward-only recordset: its rows are read from the file as
  // it is walked with Next(), and a field only when it is asked for, so a walk that
  // stops early or reads one column of thousands of rows does no more than that.
  // No moving back, no record count (-1), no changes. Throws StoreError.
  //
  // `fields` (when not empty) names the only fields the walk will read: the rows are
  // then those of the query, in its order, with just these fields, and the file's
  // other columns of each row are never decoded. That holds only where SQLite runs
  // the query for these fields by the very plan it has for the whole query (so ties
  // of its order and the rows its "top" keeps are the same); otherwise the walk
  // reads the whole query as without `fields`.
  Recordset OpenForward(std::string_view jetSql, const std::vector<std::string>& fields = {});
  // First column of the first row, or NULL value when there is no row.
  Value Scalar(std::string_view jetSql);

  std::int64_t LastInsertId() const;

  // The catalogue: column names of a table or view, and the user table and view names.
  std::vector<std::string> ColumnNames(std::string_view tableOrView);
  std::vector<std::string> TableNames();
  // Names of the indexes (ours and the upgrade's), for the upgrade's speed indexes.
  std::vector<std::string> IndexNames();
  // Each index of ours with its definition as the engine states it (UTF-8; "" for an
  // index the engine cannot use). Only a server states them; a file gives none.
  std::vector<std::pair<std::string, std::string>> IndexDefinitions();
  // A table's storage settings as the engine keeps them ("name=value", UTF-8; a
  // server's per-table settings such as autovacuum's). A file gives none.
  std::vector<std::string> TableOptions(std::string_view table);
  // Names of the indexes the query planner has statistics for (sqlite_stat1).
  std::vector<std::string> IndexesWithStatistics();

  // The file's path; "" on a server.
  const std::string& Path() const { return path_; }
  // The server's connection string (news.ini's, without a password); "" for the file.
  // A second connection to the same database is made from it (StoreLocation{"", it}).
  const std::string& ServerConninfo() const { return server_; }
  // Whether the store is a server (PostgreSQL) rather than the program folder's file.
  bool OnServer() const;
  // Where the store is and what keeping it takes (store_place.h): the programs ask it
  // what the store can do rather than which engine it is.
  const StorePlace& Place() const { return *place_; }
  // The SQLite file's own handle, for what only a file has (its maintenance, and
  // tests that reach under the store); nullptr on a server.
  sqlite3* Handle() const;

  // Which items are new for the one who reads through this connection, and the
  // marking of items as seen (seen_state.h): the file's zt, or on a server the
  // reader's own ([store] user=, else the database user). Throws StoreError when a
  // server cannot be asked.
  SeenState& Seen();

  // A write transaction on this connection (see write_transaction.h).
  void BeginTransaction();
  void CommitTransaction();
  void RollbackTransaction();

  // The claims of work that several collectors share on this store (claims.h).
  StoreClaims& Claims();
  // Notifications between the programs that share a server (its LISTEN/NOTIFY). The
  // file has none: there these return false and wait for nothing, and its readers poll.
  // Notify: tells the listeners of `channel` (ASCII): inside a write transaction when it
  // commits, and not after a rollback; outside one at once. Throws StoreError.
  bool Notify(std::string_view channel);
  // Listen: this connection receives the notifications of `channel` from now on, while
  // it stays connected. Throws StoreError.
  bool Listen(std::string_view channel);
  // The number of notifications received, waiting up to `timeoutMs` for the first
  // (0: none came). Throws StoreError when the connection is lost: listening has
  // ended, and a new connection listens again.
  int WaitForNotifications(int timeoutMs);

  // Called with every statement (Jet text) before it runs; tests count statements with it.
  void SetStatementObserver(std::function<void(std::string_view)> observer);

  // Creates a new, empty database file (WAL journal); throws StoreError when it exists
  // already or cannot be written. Only the build's database maker and tests use it.
  // (A server's database is made by its administrator; UpgradeSchema fills it.)
  static void CreateEmpty(const std::string& path);

  // One column of a table as the catalogue declares it (UTF-8 names).
  struct ColumnInfo {
    std::string name;
    std::string type;  // declared type, lower case
    bool primaryKey = false;
  };

 private:
  friend class Recordset;
  struct State;
  const std::vector<ColumnInfo>& TableColumns(const std::string& tableUtf8);
  // Runs the engine's text with bound values (the recordset's writes: '?' marks,
  // "col IS ?" conditions); returns changed rows.
  int ExecuteBound(const std::string& sqlUtf8, const std::vector<Value>& values);
  // Reads the columns `names` (UTF-8) of the row the last insert into `tableUtf8` made.
  std::vector<Value> ReadInsertedRow(const std::string& tableUtf8, const std::vector<std::string>& names);
  void ForgetSchema();
  // The translation of a statement for this connection's engine (kept from the second
  // time its text is met).
  const JetTranslation& Translated(std::string_view jetSql);
  // The translation of a query, or StoreError.
  JetTranslation QueryTranslation(std::string_view jetSql);

  std::string path_;
  std::unique_ptr<StoreEngine> engine_;
  std::function<void(std::string_view)> observer_;
  std::unique_ptr<State> state_;
  std::string reader_;  // [store] user= of a server
  std::string server_;  // [store] server= of a server
  std::unique_ptr<SeenState> seen_;
  std::unique_ptr<StorePlace> place_;
};

// The one quoting function: 'text' with inner single quotes doubled. Every text
// value spliced into SQL goes through it.
std::string Q(std::string_view text);
// A date-time literal of the Jet dialect: #yyyy-mm-dd hh:mm:ss#. (Not "QDate":
// that would hide Qt's class of the same name.)
std::string JetDate(DateTime t);
