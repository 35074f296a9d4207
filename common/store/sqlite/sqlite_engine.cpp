#include "common/store/sqlite/sqlite_engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/cjk_tokenizer.h"
#include "common/store/file_health.h"
#include "common/store/fulltext_plan.h"
#include "common/store/jet_sql.h"
#include "common/store/quoted_name.h"
#include "common/store/sqlite/file_claims.h"

namespace {

// How long a statement keeps trying while the other program (or thread) writes.
constexpr auto kBusyPatience = std::chrono::seconds(10);
constexpr int kStatementCacheSize = 96;
// The file is read through a memory map of up to this size (SQLite keeps it below its
// own compiled ceiling): a page read then costs a memory access, not a copy through the
// operating system into the connection's small page cache. A page built with a search
// (forty newest-first walks, each reading items scattered over the file) reads more
// pages than that cache holds, so every build read them all again. The mapped pages are
// the system's file cache, shared by every connection and process on the file, not
// memory of the program's own.
constexpr long long kMapSize = 2LL << 30;

std::string Lower(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The catalogue query of a table named in UTF-8 (Q is for the programs' GBK text).
std::string TableInfoSql(const std::string& tableUtf8) {
  char* sql = sqlite3_mprintf("PRAGMA table_info(%Q)", tableUtf8.c_str());
  std::string out = sql ? sql : "";
  sqlite3_free(sql);
  return out;
}

bool IsBusy(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Jet's now(), as stored text; `days` is added (now-15 gives -15).
void JetNow(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  double days = argc > 0 ? sqlite3_value_double(argv[0]) : 0;
  std::string text = FormatDateTimeFull(Now().AddDays(days));
  sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Jet's instr with a start position (1-based, in characters): the position of `sub`
// in `s` at or after `start`, 0 when it is not there.
void JetInstr(sqlite3_context* ctx, int, sqlite3_value** argv) {
  for (int i = 0; i < 3; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const sqlite3_int64 start = std::max<sqlite3_int64>(1, sqlite3_value_int64(argv[0]));
  const unsigned char* sp = sqlite3_value_text(argv[1]);
  const std::string_view s(reinterpret_cast<const char*>(sp), sqlite3_value_bytes(argv[1]));
  const unsigned char* subp = sqlite3_value_text(argv[2]);
  const std::string_view sub(reinterpret_cast<const char*>(subp), sqlite3_value_bytes(argv[2]));
  auto isContinuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  // Byte offset of character `start`.
  size_t at = 0;
  for (sqlite3_int64 ch = 1; ch < start && at < s.size(); ++ch) {
    ++at;
    while (at < s.size() && isContinuation(s[at])) ++at;
  }
  const size_t found = s.find(sub, at);
  if (found == std::string_view::npos) return sqlite3_result_int64(ctx, 0);
  sqlite3_int64 chars = 0;
  for (size_t i = at; i < found; ++i)
    if (!isContinuation(s[i])) ++chars;
  sqlite3_result_int64(ctx, start + chars);
}

// yyyymm (as strftime('%Y%m') gives it) as a count of months, for month differences.
void JetMonths(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const sqlite3_int64 v = sqlite3_value_int64(argv[0]);
  sqlite3_result_int64(ctx, v / 100 * 12 + v % 100);
}

void JetToday(sqlite3_context* ctx, int, sqlite3_value**) {
  std::string text = FormatDateTimeFull(Now().DateOnly());
  sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// One column of the current row of a statement (text stays as the file holds it
// until it is read).
Value ColumnValue(sqlite3_stmt* st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
      return Value(static_cast<std::int64_t>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
      return Value(sqlite3_column_double(st, i));
    case SQLITE_NULL:
      return Value();
    case SQLITE_BLOB: {
      const char* p = static_cast<const char*>(sqlite3_column_blob(st, i));
      return Value(std::string(p ? p : "", sqlite3_column_bytes(st, i)));
    }
    default: {
      const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      return Value::FromFileText(std::string(p ? p : "", sqlite3_column_bytes(st, i)));
    }
  }
}

void Bind(sqlite3_stmt* st, int index, const Value& v) {
  if (const std::string* utf8 = v.PendingFileText()) {  // read from the file, still as the file holds it
    sqlite3_bind_text(st, index, utf8->data(), static_cast<int>(utf8->size()), SQLITE_TRANSIENT);
    return;
  }
  const auto& raw = v.raw();
  if (std::holds_alternative<std::monostate>(raw)) {
    sqlite3_bind_null(st, index);
  } else if (auto i = std::get_if<std::int64_t>(&raw)) {
    sqlite3_bind_int64(st, index, *i);
  } else if (auto d = std::get_if<double>(&raw)) {
    sqlite3_bind_double(st, index, *d);
  } else {
    std::string utf8 = GbkToUtf8(std::get<std::string>(raw));
    sqlite3_bind_text(st, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
  }
}

std::string ErrorText(sqlite3* db, std::string_view statement) {
  NoteEngineError(db);
  std::string msg = Utf8ToGbk(sqlite3_errmsg(db));
  if (!statement.empty()) {
    msg += ": ";
    msg += statement;
  }
  return msg;
}

// Keeps trying `attempt` while the database is busy, for up to kBusyPatience.
template <typename F>
int WithPatience(F attempt) {
  auto deadline = std::chrono::steady_clock::now() + kBusyPatience;
  int pauseMs = 2;
  for (;;) {
    int rc = attempt();
    if (!IsBusy(rc) || std::chrono::steady_clock::now() >= deadline) return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    pauseMs = std::min(pauseMs * 2, 50);
  }
}

// Waits for another writer in steps of a few milliseconds: when the other program
// deletes in batches (see batched_delete.h), the lock is free for a moment between
// two of them, and a wait that slept a tenth of a second at a time would miss it.
int WaitWhileBusy(void*, int attempts) {
  constexpr int kStepMs = 5;
  if (attempts * kStepMs >= std::chrono::milliseconds(kBusyPatience).count()) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(attempts < 4 ? 1 : kStepMs));
  return 1;
}

}  // namespace

struct SqliteEngine::Statements {
  std::unordered_map<std::string, sqlite3_stmt*> statements;  // by SQLite text

  ~Statements() { ClearStatements(); }
  void ClearStatements() {
    for (auto& [_, st] : statements) sqlite3_finalize(st);
    statements.clear();
  }
};

SqliteEngine::SqliteEngine(const std::string& path) : path_(path), statements_(std::make_unique<Statements>()) {
  struct stat sb{};
  if (::stat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode))
    throw StoreError(Utf8ToGbk("数据库文件不存在: ") + path);
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::string msg = db_ ? ErrorText(db_, "") : std::string("cannot open");
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError(msg + ": " + path);
  }
  sqlite3_busy_handler(db_, WaitWhileBusy, nullptr);
  sqlite3_extended_result_codes(db_, 1);
  cjk::RegisterTokenizer(db_);
  sqlite3_create_function(db_, "jet_now", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, JetNow, nullptr, nullptr);
  sqlite3_create_function(db_, "jet_instr", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, JetInstr, nullptr,
                          nullptr);
  sqlite3_create_function(db_, "jet_months", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, JetMonths, nullptr,
                          nullptr);
  sqlite3_create_function(db_, "jet_today", 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, JetToday, nullptr,
                          nullptr);
  auto pragma = [&](const char* sql) {
    int rc = WithPatience([&] { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); });
    if (rc != SQLITE_OK) {
      std::string msg = ErrorText(db_, sql);
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreError(msg + " (" + path + ")");
    }
  };
  // Reading the journal mode also proves the file is a database.
  std::string mode;
  int rc = WithPatience([&] {
    return sqlite3_exec(
        db_, "PRAGMA journal_mode",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) = values[0] ? values[0] : "";
          return 0;
        },
        &mode, nullptr);
  });
  if (rc != SQLITE_OK) {
    std::string msg = ErrorText(db_, "");
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError(msg + " (" + path + ")");
  }
  if (Lower(mode) != "wal") pragma("PRAGMA journal_mode=WAL");
  pragma("PRAGMA synchronous=NORMAL");
  pragma(("PRAGMA journal_size_limit=" + std::to_string(kJournalSizeLimit)).c_str());
  pragma(("PRAGMA mmap_size=" + std::to_string(kMapSize)).c_str());
}

SqliteEngine::~SqliteEngine() {
  statements_.reset();
  if (!db_) return;
  sqlite3_busy_timeout(db_, 0);
  // A full analysis, not a sample: sampled indexes of one table give row estimates
  // that disagree (the table looks smaller than its own indexes), and the planner then
  // scans the table where an index walk is ten times cheaper. It runs only when the
  // statistics are missing or far out of date; on 1,000,000 items it takes under a second.
  sqlite3_exec(db_, "PRAGMA analysis_limit=0; PRAGMA optimize", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db_);
}

void SqliteEngine::CreateEmpty(const std::string& path) {
  struct stat sb{};
  if (::stat(path.c_str(), &sb) == 0) throw StoreError("database exists already: " + path);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  std::string msg = rc == SQLITE_OK ? "" : ErrorText(db, "");
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw StoreError(msg + ": " + path);
}

std::int64_t SqliteEngine::LastInsertId() { return sqlite3_last_insert_rowid(db_); }

void SqliteEngine::ForgetStatements() { statements_->ClearStatements(); }

std::unique_ptr<StoreClaims> SqliteEngine::MakeClaims() { return std::make_unique<FileClaims>(); }

namespace {

// Prepares (or takes from the cache) a statement; the returned statement is reset.
int Prepare(sqlite3* db, std::unordered_map<std::string, sqlite3_stmt*>& cache, const std::string& sql,
            sqlite3_stmt*& out) {
  auto it = cache.find(sql);
  if (it != cache.end()) {
    out = it->second;
    sqlite3_reset(out);
    sqlite3_clear_bindings(out);
    return SQLITE_OK;
  }
  const char* tail = nullptr;
  int rc = WithPatience([&] { return sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &out, &tail); });
  if (rc != SQLITE_OK) return rc;
  if (!out) return SQLITE_OK;  // blank statement
  if (cache.size() >= static_cast<size_t>(kStatementCacheSize)) {
    for (auto& [_, st] : cache) sqlite3_finalize(st);
    cache.clear();
  }
  cache.emplace(sql, out);
  return SQLITE_OK;
}

}  // namespace

std::vector<Connection::ColumnInfo> SqliteEngine::TableColumns(const std::string& table) {
  std::vector<Connection::ColumnInfo> cols;
  const std::string sql = TableInfoSql(table);
  sqlite3_stmt* st = nullptr;
  if (WithPatience([&] { return sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr); }) == SQLITE_OK) {
    for (;;) {
      int rc = sqlite3_step(st);
      if (rc != SQLITE_ROW) break;
      Connection::ColumnInfo c;
      c.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      const unsigned char* type = sqlite3_column_text(st, 2);
      c.type = Lower(type ? reinterpret_cast<const char*>(type) : "");
      c.primaryKey = sqlite3_column_int(st, 5) > 0;
      cols.push_back(std::move(c));
    }
  }
  sqlite3_finalize(st);
  return cols;
}

int SqliteEngine::Execute(const JetTranslation& tr, std::string_view jetSql) {
  sqlite3_stmt* st = nullptr;
  int rc = Prepare(db_, statements_->statements, tr.sql, st);
  if (rc != SQLITE_OK) throw StoreError(ErrorText(db_, jetSql));
  if (!st) return 0;
  rc = WithPatience([&] {
    sqlite3_reset(st);
    int r;
    while ((r = sqlite3_step(st)) == SQLITE_ROW) {
    }
    return r;
  });
  int changes = sqlite3_changes(db_);
  std::string err = rc == SQLITE_DONE ? "" : ErrorText(db_, jetSql);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) throw StoreError(err);
  return changes;
}

namespace {

// The names and kinds of a query's columns.
void DescribeColumns(sqlite3_stmt* st, Recordset::Impl& impl) {
  int n = sqlite3_column_count(st);
  for (int i = 0; i < n; ++i) {
    const char* name = sqlite3_column_name(st, i);
    impl.names.push_back(Utf8ToGbk(name ? name : ""));
    const char* decl = sqlite3_column_decltype(st, i);
    std::string d = Lower(decl ? decl : "");
    // A computed column (no declared type, e.g. max(dtime) or now()) may be a date too;
    // the text rule only touches text of the stored date-time form.
    impl.isDate.push_back(!decl || d.find("date") != std::string::npos || d.find("time") != std::string::npos);
  }
}

}  // namespace

void SqliteEngine::Query(const JetTranslation& tr, std::string_view jetSql, Recordset::Impl& out) {
  sqlite3_stmt* st = nullptr;
  int rc = Prepare(db_, statements_->statements, tr.sql, st);
  if (rc != SQLITE_OK) throw StoreError(ErrorText(db_, jetSql));
  Recordset::Impl* impl = &out;
  if (!st) return;
  DescribeColumns(st, *impl);
  const int n = static_cast<int>(impl->names.size());
  rc = WithPatience([&] {
    sqlite3_reset(st);
    impl->rows.clear();
    int r;
    while ((r = sqlite3_step(st)) == SQLITE_ROW) {
      std::vector<Value> row;
      row.reserve(n);
      for (int i = 0; i < n; ++i) row.push_back(ColumnValue(st, i));
      impl->rows.push_back(std::move(row));
    }
    return r;
  });
  std::string err = rc == SQLITE_DONE ? "" : ErrorText(db_, jetSql);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) throw StoreError(err);
}

namespace {

// The rows of EXPLAIN QUERY PLAN of a statement (the plan's steps as SQLite words
// them), or nothing when it cannot be planned.
std::vector<std::string> PlanOf(sqlite3* db, std::unordered_map<std::string, sqlite3_stmt*>& cache,
                                const std::string& sql) {
  std::vector<std::string> steps;
  sqlite3_stmt* st = nullptr;
  if (Prepare(db, cache, "EXPLAIN QUERY PLAN " + sql, st) != SQLITE_OK || !st) return steps;
  // A cached plan is planned afresh when the schema or the statistics SQLite holds change.
  while (WithPatience([&] { return sqlite3_step(st); }) == SQLITE_ROW) {
    const unsigned char* detail = sqlite3_column_text(st, 3);
    steps.push_back(std::to_string(sqlite3_column_int(st, 1)) + " " +
                    (detail ? reinterpret_cast<const char*>(detail) : ""));
  }
  sqlite3_reset(st);
  return steps;
}

}  // namespace

std::string SqliteEngine::FieldsOnly(const std::string& query, const std::vector<std::string>& fields) {
  if (fields.empty()) return {};
  // The query as it is, as the source of the named fields: SQLite merges the two
  // selects into one that computes only these columns.
  std::string sql = "SELECT ";
  for (size_t i = 0; i < fields.size(); ++i) sql += (i ? "," : "") + QuotedName(GbkToUtf8(fields[i]));
  sql += " FROM (" + query + "\n)";
  const std::vector<std::string> plan = PlanOf(db_, statements_->statements, query);
  if (plan.empty() || PlanOf(db_, statements_->statements, sql) != plan) return {};
  return sql;
}

namespace {

// A running statement of a forward-only recordset.
class SqliteRowStream : public RowStream {
 public:
  explicit SqliteRowStream(sqlite3_stmt* st) : stream(st) {}
  ~SqliteRowStream() override { sqlite3_finalize(stream); }

  bool Next() override {
    const int rc = sqlite3_step(stream);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) NoteEngineError(sqlite3_db_handle(stream));
    std::string err = rc == SQLITE_DONE ? "" : Utf8ToGbk(sqlite3_errmsg(sqlite3_db_handle(stream)));
    if (!err.empty()) throw StoreError(err);
    return false;
  }

  void Read(int index, Value& into) override {
    if (sqlite3_column_type(stream, index) == SQLITE_TEXT) {
      // Converted from the statement's own copy of the text into the storage the
      // field had on the row before: no copy, no new storage once it has grown.
      const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stream, index));
      into.AssignFileText(std::string_view(p ? p : "", sqlite3_column_bytes(stream, index)));
    } else {
      into = ColumnValue(stream, index);
    }
  }

  sqlite3_stmt* stream;
};

}  // namespace

std::unique_ptr<RowStream> SqliteEngine::Stream(const JetTranslation& tr, std::string_view jetSql,
                                                const std::vector<std::string>& fields, Recordset::Impl& out) {
  Recordset::Impl* impl = &out;
  std::string narrowed = FieldsOnly(tr.sql, fields);
  const std::string& sql = narrowed.empty() ? tr.sql : narrowed;
  // A statement of its own (not the cache's): the walk keeps it running while the
  // same query may be opened again on this connection.
  sqlite3_stmt* st = nullptr;
  int rc = WithPatience(
      [&] { return sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr); });
  if (rc != SQLITE_OK) throw StoreError(ErrorText(db_, jetSql));
  if (!st) return nullptr;
  auto stream = std::make_unique<SqliteRowStream>(st);
  DescribeColumns(st, *impl);
  rc = WithPatience([&] {
    sqlite3_reset(st);
    return sqlite3_step(st);
  });
  if (rc == SQLITE_ROW) return stream;
  std::string err = rc == SQLITE_DONE ? "" : ErrorText(db_, jetSql);
  if (!err.empty()) throw StoreError(err);
  return nullptr;
}

int SqliteEngine::ExecuteBound(const std::string& sql, const std::vector<Value>& values) {
  sqlite3_stmt* st = nullptr;
  if (Prepare(db_, statements_->statements, sql, st) != SQLITE_OK || !st) throw StoreError(ErrorText(db_, sql));
  for (size_t i = 0; i < values.size(); ++i) Bind(st, static_cast<int>(i + 1), values[i]);
  int rc = WithPatience([&] {
    sqlite3_reset(st);
    return sqlite3_step(st);
  });
  std::string err = rc == SQLITE_DONE || rc == SQLITE_ROW ? "" : ErrorText(db_, Utf8ToGbk(sql));
  int changes = sqlite3_changes(db_);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (!err.empty()) throw StoreError(err);
  return changes;
}

std::vector<Value> SqliteEngine::ReadInsertedRow(const std::string& table, const std::vector<std::string>& names) {
  const std::int64_t rowid = sqlite3_last_insert_rowid(db_);
  std::string sql = "SELECT ";
  for (size_t i = 0; i < names.size(); ++i) sql += (i ? ",\"" : "\"") + names[i] + "\"";
  sql += " FROM \"" + table + "\" WHERE rowid=?";
  sqlite3_stmt* st = nullptr;
  if (Prepare(db_, statements_->statements, sql, st) != SQLITE_OK || !st) throw StoreError(ErrorText(db_, sql));
  sqlite3_bind_int64(st, 1, rowid);
  std::vector<Value> row;
  int rc = WithPatience([&] {
    sqlite3_reset(st);
    row.clear();
    int r = sqlite3_step(st);
    if (r == SQLITE_ROW)
      for (int i = 0; i < static_cast<int>(names.size()); ++i) row.push_back(ColumnValue(st, i));
    return r;
  });
  sqlite3_reset(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw StoreError(ErrorText(db_, sql));
  return row;
}

std::vector<std::string> SqliteEngine::TableNames() {
  return CatalogueNames(
      "SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
      "ORDER BY name");
}

std::vector<std::string> SqliteEngine::IndexNames() {
  return CatalogueNames(
      "SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
}

std::vector<std::string> SqliteEngine::IndexesWithStatistics() {
  if (CatalogueNames("SELECT name FROM sqlite_master WHERE type='table' AND name='sqlite_stat1'").empty()) return {};
  return CatalogueNames("SELECT DISTINCT idx FROM sqlite_stat1 WHERE idx IS NOT NULL ORDER BY idx");
}

std::vector<std::string> SqliteEngine::CatalogueNames(const char* sql) {
  std::vector<std::string> names;
  sqlite3_stmt* st = nullptr;
  int rc = WithPatience([&] { return sqlite3_prepare_v2(db_, sql, -1, &st, nullptr); });
  if (rc != SQLITE_OK) throw StoreError(ErrorText(db_, sql));
  rc = WithPatience([&] {
    sqlite3_reset(st);
    names.clear();
    int r;
    while ((r = sqlite3_step(st)) == SQLITE_ROW)
      names.push_back(Utf8ToGbk(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
    return r;
  });
  std::string err = rc == SQLITE_DONE ? "" : ErrorText(db_, sql);
  sqlite3_finalize(st);
  if (!err.empty()) throw StoreError(err);
  return names;
}

// Transactions take the file's write lock when they begin (BEGIN IMMEDIATE); the
// busy handler applies to the lock.
void SqliteEngine::RunPlain(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    NoteEngineError(db_);
    const std::string message = error ? error : sql;
    sqlite3_free(error);
    throw StoreError(message);
  }
}

void SqliteEngine::PlanQuery(JetTranslation& tr) {
  if (!tr.isQuery) return;
  if (tr.unplanned.empty()) tr.unplanned = tr.sql;
  tr.sql = fulltext::PlanQuery(db_, tr.unplanned, fulltext::WordPlan::ByFrequency, &tr.replan);
  if (!tr.replan) tr.unplanned.clear();
}

void SqliteEngine::Begin() { RunPlain("BEGIN IMMEDIATE"); }
void SqliteEngine::Commit() { RunPlain("COMMIT"); }
void SqliteEngine::Rollback() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }
