/*
 * Copies a desk's SQLite file into an empty PostgreSQL database. MigrateToServer refuses a
 * connection text that carries a password, and a server that already holds items or lists. It then
 * brings the programs' layout up to date and plans each file table the server also has, matching
 * columns by lowercased name. The copy runs in one server transaction with those tables locked,
 * checks for emptiness again under the lock, streams rows through PgTableCopy converted to each
 * server column's kind, and compares row counts before committing; any failure rolls everything
 * back. SourceFile keeps one read transaction open, so counts and rows agree.
 */
#include "common/store/store_migration.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "common/core/datetime.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/fulltext_schema.h"
#include "common/store/postgres/pg_table_copy.h"
#include "common/store/quoted_name.h"
#include "common/store/store_location.h"
#include "common/store/upgrade_schema.h"

namespace {

// Besides the report at a table's start and end, progress is reported after every 2000 rows copied
// from that table.
constexpr std::int64_t kProgressEvery = 2000;

// A server that holds rows in these tables is some desk's already.
const char* const kItemTables[] = {"newstab", "blogstab"};
const char* const kListTables[] = {"keystrings", "clstab", "websource", "orderpage"};

// Lowercases byte by byte, casting to unsigned char so that bytes above 127 never reach tolower as
// negative values.
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Parses the text as libpq does, in key=value or URI form, and reports whether a non-empty
// password is set. Text that libpq cannot parse throws StoreError with libpq's message.
bool CarriesPassword(const std::string& conninfoUtf8) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfoUtf8.c_str(), &error);
  if (!options) {
    const std::string message = error ? error : "invalid connection string";
    PQfreemem(error);
    throw StoreError(Utf8ToGbk("服务器地址写得不对: " + message));
  }
  bool password = false;
  for (PQconninfoOption* o = options; o->keyword; ++o)
    if (std::string(o->keyword) == "password" && o->val && *o->val) password = true;
  PQconninfoFree(options);
  return password;
}

// The file, read-only, inside one read transaction: every count and every row come
// from the same moment of it.
class SourceFile {
 public:
  explicit SourceFile(const std::string& path) {
    // Opening read-only without the create flag makes a missing file fail instead of being
    // created. A handle that carries the message may still be returned on failure, so it is closed
    // before the throw.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreError(message + ": " + path);
    }
    // Waits up to 10 s for a desk program that holds a write lock, then opens the read transaction
    // that pins one snapshot for Tables, Count and the row reads.
    sqlite3_busy_timeout(db_, 10000);
    Exec("BEGIN");
  }
  ~SourceFile() {
    // Ending the read transaction only releases the snapshot; nothing was written.
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // The user tables, without the file's own full-text index and kept counts.
  std::vector<std::string> Tables() {
    std::vector<std::string> names;
    // The escaped '_' drops only SQLite's own sqlite_ tables, not names such as sqliteX.
    Statement st(*this, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                        "ORDER BY name COLLATE NOCASE");
    while (st.Step())
      if (const std::string name = st.Text(0); !IsFulltextObject(name)) names.push_back(name);
    return names;
  }
  std::vector<std::string> Columns(const std::string& table) {
    std::vector<std::string> names;
    // Column 1 of table_info is the column's name.
    Statement st(*this, "PRAGMA table_info(" + QuotedName(table) + ")");
    while (st.Step()) names.push_back(st.Text(1));
    return names;
  }
  std::int64_t Count(const std::string& table) {
    Statement st(*this, "SELECT count(*) FROM " + QuotedName(table));
    return st.Step() ? sqlite3_column_int64(st.get(), 0) : 0;
  }

  // Prepared on the source's handle and finalized when it leaves scope; Step throws on anything
  // but a row or the end.
  class Statement {
   public:
    Statement(SourceFile& file, const std::string& sql) : db_(file.db_) {
      if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st_, nullptr) != SQLITE_OK)
        throw StoreError(std::string(sqlite3_errmsg(db_)) + ": " + sql);
    }
    ~Statement() { sqlite3_finalize(st_); }
    bool Step() {
      const int rc = sqlite3_step(st_);
      if (rc == SQLITE_ROW) return true;
      if (rc == SQLITE_DONE) return false;
      throw StoreError(sqlite3_errmsg(db_));
    }
    std::string Text(int i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
      // A NULL reads as empty text; the byte count keeps embedded NUL bytes.
      return text ? std::string(text, sqlite3_column_bytes(st_, i)) : std::string();
    }
    sqlite3_stmt* get() const { return st_; }

   private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
  };

 private:
  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw StoreError(sqlite3_errmsg(db_));
  }
  sqlite3* db_ = nullptr;
};

// A number in the server's text form: whole numbers without a fraction.
std::optional<std::string> NumberText(double d) {
  // NaN and infinities have no server form and become NULL. A whole value below 9e18 in magnitude
  // prints as an integer, so 42.0 gives "42". Any other value prints with 17 significant digits,
  // enough for the double to read back unchanged, so 0.1 gives 0.10000000000000001.
  if (!std::isfinite(d)) return std::nullopt;
  if (d == std::floor(d) && std::fabs(d) < 9e18) return std::to_string(static_cast<std::int64_t>(d));
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", d);
  return std::string(buf);
}

// One field of the file as the server's column takes it; nullopt is NULL.
std::optional<std::string> ServerValue(sqlite3_stmt* st, int i, PgTableCopy::Column::Kind kind,
                                       MigrationResult& result) {
  const int type = sqlite3_column_type(st, i);
  if (type == SQLITE_NULL) return std::nullopt;
  using Kind = PgTableCopy::Column::Kind;
  // Integers pass as they are. A float, or text that parses fully as a number (" 12" passes, "12a"
  // does not), goes through NumberText. Anything else, blobs included, becomes NULL and is counted
  // in emptiedValues.
  if (kind == Kind::Number) {
    if (type == SQLITE_INTEGER) return std::to_string(sqlite3_column_int64(st, i));
    std::optional<std::string> number;
    if (type == SQLITE_FLOAT) {
      number = NumberText(sqlite3_column_double(st, i));
    } else if (type == SQLITE_TEXT) {  // a number the file kept as text ("12"); other text is none
      const std::string text(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
      char* end = nullptr;
      const double d = std::strtod(text.c_str(), &end);
      if (!text.empty() && end == text.c_str() + text.size()) number = NumberText(d);
    }
    if (!number) ++result.emptiedValues;
    return number;
  }
  // Only text that ParseDateTime accepts is kept, rewritten in the full format; numbers and other
  // values become NULL and are counted.
  if (kind == Kind::DateTime) {
    DateTime t;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    if (type == SQLITE_TEXT && ParseDateTime(std::string_view(text, sqlite3_column_bytes(st, i)), t))
      return FormatDateTimeFull(t);
    ++result.emptiedValues;
    return std::nullopt;
  }
  // Other kinds take the field as SQLite's text for it.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  std::string value(text ? text : "", text ? sqlite3_column_bytes(st, i) : 0);
  if (!IsValidUtf8(value)) {
    value = GbkToUtf8(Utf8ToGbk(value));  // each broken byte becomes '?', as the programs read it
    // The count is of fields, not of bytes.
    ++result.repairedTexts;
  }
  // PostgreSQL text cannot hold a NUL byte, so each NUL becomes '?'.
  for (char& c : value)
    if (c == '\0') c = '?';
  return value;
}

std::string ItemsRefusal(std::int64_t items) {
  return Utf8ToGbk("服务器上的数据库已有 " + std::to_string(items) +
                   " 条信息，不能迁移到这里：迁移只能写入空的数据库。请另建一个空的数据库再试。");
}

std::string ListsRefusal() {
  return Utf8ToGbk("服务器上的数据库已有关键词、分类或信息源，不能迁移到这里：迁移只能写入空的数据库。请另建一个空的数据库再试。");
}

// Refuses a server database that is some desk's already.
void RefuseFilledServer(PgTableCopy& server) {
  std::int64_t items = 0;
  // A table the server lacks has no columns and is skipped. Item counts are summed for the
  // message, while a single row in any list table refuses.
  for (const char* t : kItemTables)
    if (!server.Columns(t).empty()) items += server.Count(t);
  if (items > 0) throw MigrationRefused(ItemsRefusal(items));
  for (const char* t : kListTables)
    if (!server.Columns(t).empty() && server.Count(t) > 0) throw MigrationRefused(ListsRefusal());
}

// fileColumns, serverColumns and kinds run in parallel, one entry per matched column; rows is the
// file's count, which is checked against the server after the copy.
struct TablePlan {
  std::string fileName, serverName;
  std::vector<std::string> fileColumns, serverColumns;
  std::vector<PgTableCopy::Column::Kind> kinds;
  std::vector<std::string> identities;
  std::int64_t rows = 0;
};

void CopyTable(SourceFile& file, PgTableCopy& server, const TablePlan& plan, std::int64_t& done, std::int64_t total,
               const MigrationProgress& progress, MigrationResult& result) {
  server.Clear(plan.serverName);  // the shipped rows the layout came with
  if (progress) progress(plan.fileName, done, total);
  if (plan.fileColumns.empty()) return;
  std::string select;
  for (const auto& c : plan.fileColumns) select += (select.empty() ? "" : ",") + QuotedName(c);
  // Columns are selected in plan order, so field i lines up with kinds[i] and server column i.
  SourceFile::Statement rows(file, "SELECT " + select + " FROM " + QuotedName(plan.fileName));
  server.Start(plan.serverName, plan.serverColumns);
  std::vector<std::optional<std::string>> values(plan.fileColumns.size());
  std::int64_t copied = 0;
  while (rows.Step()) {
    for (size_t i = 0; i < values.size(); ++i) values[i] = ServerValue(rows.get(), static_cast<int>(i), plan.kinds[i], result);
    server.Row(values);
    ++done;
    // done runs across all tables, so progress shows rows out of the whole file's total.
    if (++copied % kProgressEvery == 0 && progress) progress(plan.fileName, done, total);
  }
  server.Finish();
  // MoveIdentityPast runs for each identity column once all of the table's rows are in.
  for (const auto& column : plan.identities) server.MoveIdentityPast(plan.serverName, column);
  if (progress) progress(plan.fileName, done, total);
}

}  // namespace

MigrationResult MigrateToServer(const std::string& filePath, const std::string& conninfo,
                                const MigrationProgress& progress) {
  // conninfo arrives as GBK text; libpq gets UTF-8.
  const std::string conninfoUtf8 = GbkToUtf8(conninfo);
  if (CarriesPassword(conninfoUtf8))
    throw MigrationRefused(Utf8ToGbk("服务器地址中不能写密码：请写在 ~/.pgpass 或服务文件中。"));
  // The password check above runs before any connection is made.
  PgTableCopy server(conninfoUtf8);
  // This first check runs before the layout upgrade, so a filled server is refused unchanged; the
  // check is repeated under the lock.
  RefuseFilledServer(server);
  {
    // The programs' own layout: made on an empty database, brought up to date on an
    // older one, left alone on a current one.
    Connection programs(StoreLocation{"", conninfo});
    std::string failure;
    // UpgradeSchema reports through the callback, and the last message it gives becomes the error.
    if (!UpgradeSchema(programs, [&](const std::string& m) { failure = m; })) throw StoreError(failure);
  }

  SourceFile file(filePath);
  MigrationResult result;
  std::vector<TablePlan> plans;
  std::int64_t total = 0;
  for (const auto& table : file.Tables()) {
    TablePlan plan;
    plan.fileName = table;
    // The server's catalogue is looked up by lowercased name, so file table NewsTab is found as
    // newstab.
    plan.serverName = Lower(table);
    const auto serverColumns = server.Columns(plan.serverName);
    if (serverColumns.empty()) continue;  // none of the programs' tables
    // A file column is kept only when its lowercased name equals a server column, so Title matches
    // title; server columns the file lacks are not written.
    for (const auto& name : file.Columns(table))
      for (const auto& c : serverColumns)
        if (Lower(name) == c.name) {
          plan.fileColumns.push_back(name);
          plan.serverColumns.push_back(c.name);
          plan.kinds.push_back(c.kind);
        }
    for (const auto& c : serverColumns)
      if (c.identity) plan.identities.push_back(c.name);
    // Counted inside the file's read transaction, so the count matches what CopyTable reads.
    plan.rows = file.Count(table);
    total += plan.rows;
    plans.push_back(std::move(plan));
  }

  try {
    server.Begin();
    std::vector<std::string> locked;
    for (const auto& plan : plans) locked.push_back(plan.serverName);
    // All target tables are locked in one call inside the transaction, and the emptiness check
    // that follows covers any writes made since the first check.
    server.Lock(locked);  // no program of the team writes in between
    RefuseFilledServer(server);
    std::int64_t done = 0;
    for (const auto& plan : plans) CopyTable(file, server, plan, done, total, progress, result);
    // Each table's count on the server must equal its count in the file; any difference throws,
    // and the whole migration is rolled back.
    for (const auto& plan : plans) {
      const std::int64_t onServer = server.Count(plan.serverName);
      result.tables.push_back({plan.fileName, plan.rows, onServer});
      if (onServer != plan.rows)
        throw StoreError(Utf8ToGbk("数据表 " + plan.fileName + " 在服务器上有 " + std::to_string(onServer) +
                                   " 行，文件中有 " + std::to_string(plan.rows) + " 行"));
    }
    server.Commit();
  } catch (...) {
    // Rolls back on any exception, then rethrows it unchanged.
    server.Rollback();
    throw;
  }
  return result;
}
