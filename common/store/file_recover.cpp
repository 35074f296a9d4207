#include "common/store/file_recover.h"

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/store/file_checks.h"
#include "common/store/fulltext_schema.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Runs the shell with `args`, its input from `in` and its output into `out`
// (either may be empty: the null device). True when it ended with status 0.
bool RunShell(const std::vector<std::string>& args, const std::string& in, const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The shell's own recovery. Its library must offer the page reader it needs
// (sqlite_dbpage), which not every build has: false when it did not work.
bool ShellRecover(const std::string& damaged, const std::string& target) {
  const std::string script = target + ".sql";
  std::error_code ec;
  const bool read = RunShell({"sqlite3", "-readonly", damaged, ".recover"}, "", script);
  const bool written = read && RunShell({"sqlite3", target}, script, "");
  fs::remove(script, ec);
  if (written && QuickCheck(target)) return true;
  fs::remove(target, ec);
  return false;
}

struct Handle {
  sqlite3* db = nullptr;
  ~Handle() { sqlite3_close(db); }
};

bool Exec(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

std::string Quoted(const std::string& name) {
  std::string q = "\"";
  for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// Copies the readable rows of one table, walking its rows by rowid; where a
// damaged page stops the walk, it jumps ahead in growing steps until rows can be
// read again.
long long SalvageTable(sqlite3* db, sqlite3* out, const std::string& table) {
  const std::string from = Quoted(table);
  sqlite3_stmt* read = nullptr;
  sqlite3_stmt* write = nullptr;
  if (sqlite3_prepare_v2(db, ("select rowid, * from " + from + " where rowid > ?1 order by rowid").c_str(), -1, &read,
                         nullptr) != SQLITE_OK)
    return 0;
  const int columns = sqlite3_column_count(read) - 1;
  std::string values = "?1";
  for (int i = 0; i < columns; ++i) values += ",?" + std::to_string(i + 2);
  std::string names = "rowid";
  for (int i = 0; i < columns; ++i) names += "," + Quoted(sqlite3_column_name(read, i + 1));
  if (sqlite3_prepare_v2(out, ("insert or ignore into " + Quoted(table) + "(" + names + ") values(" + values + ")").c_str(),
                         -1, &write, nullptr) != SQLITE_OK) {
    sqlite3_finalize(read);
    return 0;
  }
  long long copied = 0;
  sqlite3_int64 after = INT64_MIN;
  sqlite3_int64 step = 1;
  constexpr sqlite3_int64 kFarthest = sqlite3_int64(1) << 40;
  while (true) {
    sqlite3_reset(read);
    sqlite3_bind_int64(read, 1, after);
    int rc;
    bool any = false;
    while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
      any = true;
      after = sqlite3_column_int64(read, 0);
      for (int i = 0; i <= columns; ++i) sqlite3_bind_value(write, i + 1, sqlite3_column_value(read, i));
      if (sqlite3_step(write) == SQLITE_DONE) ++copied;
      sqlite3_reset(write);
    }
    if (rc == SQLITE_DONE) break;
    // Damaged: jump over the rows that cannot be read.
    step = any ? 1 : step * 2;
    if (after == INT64_MIN) after = 0;
    if (step > kFarthest) break;
    after += step;
  }
  sqlite3_finalize(read);
  sqlite3_finalize(write);
  return copied;
}

// Rows read table by table into a file made from the damaged file's own schema.
void SalvageRows(const std::string& damaged, const std::string& target) {
  Handle source;
  if (sqlite3_open_v2(damaged.c_str(), &source.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot open " + damaged);
  std::vector<std::pair<std::string, std::string>> tables, others;  // (name, sql)
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(source.db,
                         "select type, name, sql from sqlite_master where sql is not null and name not like 'sqlite_%'",
                         -1, &st, nullptr) != SQLITE_OK)
    throw std::runtime_error("the list of tables cannot be read from " + damaged);
  while (sqlite3_step(st) == SQLITE_ROW) {
    const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    // The full-text index and the kept counts are built again from the items by the
    // next schema upgrade; their rows would not match the rows that came through.
    if (IsFulltextObject(name)) continue;
    (type == "table" ? tables : others).emplace_back(name, sql);
  }
  sqlite3_finalize(st);
  if (tables.empty()) throw std::runtime_error("no table can be read from " + damaged);
  Handle fresh;
  if (sqlite3_open_v2(target.c_str(), &fresh.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot create " + target);
  Exec(fresh.db, "BEGIN");
  for (const auto& [name, sql] : tables) Exec(fresh.db, sql);
  for (const auto& entry : tables) SalvageTable(source.db, fresh.db, entry.first);
  if (!Exec(fresh.db, "COMMIT")) throw std::runtime_error("cannot write " + target + ": " + sqlite3_errmsg(fresh.db));
  // Indexes and views last, built from the rows that came through.
  for (const auto& entry : others) Exec(fresh.db, entry.second);
  Exec(fresh.db, "PRAGMA journal_mode=WAL");
}

}  // namespace

void RecoverReadableRows(const std::string& damaged, const std::string& target) {
  if (fs::exists(target)) throw std::runtime_error("exists already: " + target);
  if (ShellRecover(damaged, target)) return;
  std::error_code ec;
  try {
    SalvageRows(damaged, target);
  } catch (...) {
    fs::remove(target, ec);
    throw;
  }
  std::string problem;
  if (!QuickCheck(target, &problem)) {
    fs::remove(target, ec);
    throw std::runtime_error("the recovered file fails its check: " + problem);
  }
}
