#include "common/store/plans/plan_checks.h"

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "common/store/plans/connection_state.h"

namespace fulltext {

namespace {

// What the file is: commits of other connections (data_version), schema changes, and
// every row this connection changed (total_changes, which counts changes made by
// triggers too and never goes back).
using Version = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

struct Kept {
  Version version{-1, -1, -1};
  std::map<std::string, std::vector<CheckRow>> answers;
};

std::mutex& g_mutex = *new std::mutex;  // (never destroyed: connection_state.h)
// By connection; an entry goes when its connection closes (KeptGoes).
auto& g_kept = *new std::map<sqlite3*, Kept>;

void KeptGoes(void* db) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_kept.erase(static_cast<sqlite3*>(db));
}

std::vector<CheckRow> Read(sqlite3* db, const std::string& sql) {
  std::vector<CheckRow> rows;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return {CheckRow{}};
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
    CheckRow row;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      const unsigned char* v = sqlite3_column_text(st, c);
      row.push_back(v ? std::optional<std::string>(reinterpret_cast<const char*>(v)) : std::nullopt);
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(st);
  return rows;
}

std::optional<Version> VersionOf(sqlite3* db) {
  if (!sqlite3_get_autocommit(db)) return std::nullopt;  // inside a transaction
  const auto rows = Read(db, "SELECT * FROM pragma_data_version, pragma_schema_version");
  if (rows.size() != 1 || rows[0].size() != 2 || !rows[0][0] || !rows[0][1]) return std::nullopt;
  return Version{std::atoll(rows[0][0]->c_str()), std::atoll(rows[0][1]->c_str()), sqlite3_total_changes64(db)};
}

struct Scope {
  sqlite3* db = nullptr;
  bool read = false;  // the version, read at the first check
  std::optional<Version> version;
  Scope* outer = nullptr;
};
thread_local Scope* t_scope = nullptr;

bool IsKept(sqlite3* db) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_kept.count(db) > 0;
}

// The version the scope's checks are read at; nullopt when they are not kept.
std::optional<Version> VersionFor(Scope& scope) {
  if (scope.read) return scope.version;
  scope.read = true;
  scope.version = VersionOf(scope.db);
  // (Not under the lock: a failed registration calls KeptGoes at once.)
  if (scope.version && !IsKept(scope.db)) {
    if (!detail::WhenClosed(scope.db, "newsdesk_plan_checks_kept", KeptGoes)) return scope.version = std::nullopt;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_kept[scope.db];
  }
  return scope.version;
}

}  // namespace

CheckScope::CheckScope(sqlite3* db) { t_scope = new Scope{db, false, std::nullopt, t_scope}; }

CheckScope::~CheckScope() {
  Scope* scope = t_scope;
  t_scope = scope->outer;
  delete scope;
}

std::vector<CheckRow> CheckedRows(sqlite3* db, const std::string& sql) {
  Scope* scope = t_scope;
  if (!scope || scope->db != db || sql.find("jet_now") != std::string::npos) return Read(db, sql);
  const std::optional<Version> version = VersionFor(*scope);
  if (!version) return Read(db, sql);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto kept = g_kept.find(db);
    if (kept == g_kept.end()) return Read(db, sql);
    if (kept->second.version == *version) {
      auto answer = kept->second.answers.find(sql);
      if (answer != kept->second.answers.end()) return answer->second;
    }
  }
  std::vector<CheckRow> rows = Read(db, sql);
  std::lock_guard<std::mutex> lock(g_mutex);
  auto kept = g_kept.find(db);
  if (kept == g_kept.end()) return rows;
  if (kept->second.version != *version) {
    kept->second.version = *version;
    kept->second.answers.clear();
  }
  if (kept->second.answers.size() < 500) kept->second.answers[sql] = rows;
  return rows;
}

}  // namespace fulltext
