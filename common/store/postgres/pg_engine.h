#pragma once
// The PostgreSQL engine (libpq): one database on a server that a team's collectors
// and clients share. Text is UTF-8 on the wire; texts compare ignoring ASCII case
// (citext columns, as the file's COLLATE NOCASE); date-times are timestamp(0), read
// back as "yyyy-mm-dd hh:mm:ss". Statements are prepared once per connection.
//
// A server that goes away (a restart, a lost network) is no crash: the statement
// that met it fails with a StoreError whose ConnectionLost() is true, and the next
// statement connects again, no sooner than a back-off allows (1 s, doubling to 16 s),
// so that callers in a loop do not hammer a server that is down. A query is sent
// again once on the new connection; a statement that may have changed something is
// never sent twice (whether the server did it before it went is unknown), and a
// transaction that the loss cut stays failed until it is rolled back: its rows are
// all stored or none.
#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/store/store_engine.h"

class PgServerWords;
struct pg_conn;
struct pg_result;

class PgEngine : public StoreEngine {
 public:
  // `conninfo`: a libpq connection string or URI (GBK as news.ini holds it).
  // Throws StoreError when the server cannot be reached; the message is libpq's,
  // which never repeats a password.
  explicit PgEngine(const std::string& conninfo);
  ~PgEngine() override;

  JetTarget Target() const override { return JetTarget::Postgres; }
  // Whole-archive counts read the kept counts (pg_kept_counts.h), and counts of a date
  // window the counts per day (pg_day_counts.h), where the server has them; searches
  // of item text the index of terms (pg_word_index.h).
  void PlanQuery(JetTranslation& tr) override;
  int Execute(const JetTranslation& tr, std::string_view jet) override;
  void Query(const JetTranslation& tr, std::string_view jet, Recordset::Impl& out) override;
  std::unique_ptr<RowStream> Stream(const JetTranslation& tr, std::string_view jet,
                                    const std::vector<std::string>& fields, Recordset::Impl& out) override;
  int ExecuteBound(const std::string& sqlUtf8, const std::vector<Value>& values) override;
  std::vector<Value> ReadInsertedRow(const std::string& tableUtf8, const std::vector<std::string>& names) override;
  std::int64_t LastInsertId() override { return lastId_; }
  std::vector<Connection::ColumnInfo> TableColumns(const std::string& tableUtf8) override;
  std::vector<std::string> TableNames() override;
  std::vector<std::string> IndexNames() override;
  std::vector<std::string> IndexesWithStatistics() override { return {}; }
  // pg_get_indexdef of each, "" for an index a broken-off build left invalid.
  std::vector<std::pair<std::string, std::string>> IndexDefinitions() override;
  // The table's reloptions ("autovacuum_vacuum_threshold=5000", ...).
  std::vector<std::string> TableOptions(const std::string& tableUtf8) override;
  std::string CatalogueName(const std::string& tableUtf8) const override;
  void Begin() override;
  void Commit() override;
  void Rollback() override;
  void ForgetStatements() override;
  std::unique_ptr<StoreClaims> MakeClaims() override;
  // LISTEN/NOTIFY (pg_notify within the caller's transaction).
  bool Notify(const std::string& channelUtf8) override;
  bool Listen(const std::string& channelUtf8) override;
  int WaitForNotifications(int timeoutMs) override;

 private:
  friend class PgClaims;  // runs the server's own statements of the claims
  friend class PgServerWords;  // asks how many items hold a word
  // The notifications libpq has read and not yet handed out; frees them.
  int TakeNotifications();
  // Runs `sql` with text parameters (nullptr is NULL); the result is tuples or a
  // command's. Throws StoreError with `forErrors` (GBK) after the server's message.
  std::shared_ptr<pg_result> Run(const std::string& sql, const std::vector<const char*>& params,
                                 std::string_view forErrors);
  // `sql` with "RETURNING <key>" when it inserts into a table with a key column.
  // `table` receives the table when it has one, else "".
  // `wholeRow`: "RETURNING *" (a recordset's insert, whose row is read back at once).
  std::string WithReturnedKey(const std::string& sql, std::string& table, bool wholeRow);
  // Runs an insert into `table` (which has a key column).
  std::shared_ptr<pg_result> Insert(const std::string& sql, const std::vector<const char*>& params,
                                    std::string_view forErrors, const std::string& table);
  void KeepReturnedKey(const std::shared_ptr<pg_result>& res, const std::string& table, bool wholeRow);
  std::vector<std::string> NamesOf(const char* sql);
  void SetUpSession();
  // Parallel workers for a query as what it reads deserves (one SET when that changes).
  void SuitWorkers(const std::string& sql);
  // The session's plan_cache_mode for a statement with the programs' clock as its
  // value: one plan kept for every run of the newest items of a category (whose walk
  // is the plan whatever the clock), a plan made for each run of anything else.
  void SuitPlans(const std::string& sql, bool hasValues);
  // Whether the connection still stands. A server that said goodbye while the
  // connection sat idle (a restart) is found out here, before a statement is sent.
  bool StillConnected();
  // Connects again when the server went away (not inside a transaction), unless the
  // back-off says to wait; true when the connection stands again.
  bool Reconnected();
  // Throws the StoreError of a lost connection, and tells server_reach unless
  // this connection only waits out its back-off (it told it when it failed).
  [[noreturn]] void Lost(std::string_view forErrors);

  pg_conn* conn_ = nullptr;
  std::unordered_map<std::string, std::string> prepared_;  // SQL text -> statement name
  // Whether `sql` was run before (unprepared); notes it as run.
  bool MetBefore(const std::string& sql);
  std::unordered_set<size_t> met_;  // hashes of texts run once, unprepared
  // Whether a query's text ends in "where 1=2" (no rows, whatever the tables hold).
  static bool NeverHasRows(const std::string& sql);
  struct EmptySet {
    std::vector<std::string> names;
    std::vector<bool> isDate;
  };
  std::unordered_map<std::string, EmptySet> emptySets_;  // such queries' columns, by text
  long named_ = 0;
  std::unordered_map<std::string, std::string> keys_;      // table -> its key column ("" none)
  std::int64_t lastId_ = 0;
  std::string lastTable_;
  std::shared_ptr<pg_result> lastRow_;  // the row a recordset's last insert returned
  bool inTransaction_ = false;
  bool workersOff_ = false;  // the session's max_parallel_workers_per_gather is 0
  bool genericPlans_ = false;  // the session's plan_cache_mode is force_generic_plan
  std::string lastState_;  // SQLSTATE of the last failure
  // Which counts the server keeps: -1 not asked yet, else a sum of these.
  static constexpr int kWholeCounts = 1, kDayCounts = 2;  // pg_kept_counts.h, pg_day_counts.h
  int keptCounts_ = -1;
  std::chrono::steady_clock::time_point nextReconnect_{};  // no attempt before this
  std::chrono::milliseconds reconnectWait_{0};
  std::uint64_t returnsAtFailure_ = 0;  // ServerReturns() when the last attempt failed
  bool heldOff_ = false;                // the last Reconnected() waited out the back-off
  std::unique_ptr<PgServerWords> words_;  // the index of terms (pg_word_index.h)
};
