#include "common/store/plans/word_window.h"

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace fulltext {

namespace {

// What one connection keeps: the look-up and bounds the ids were read for, each
// bound's value then, and the file's state right after.
struct Kept {
  std::string key;
  std::vector<std::string> values;  // SQL literals
  std::int64_t dataVersion = -1, changes = -1;
};

std::mutex& g_mutex = *new std::mutex;  // (never destroyed: connection_state.h)
// By connection; an entry goes when its connection closes (KeptGoes).
auto& g_kept = *new std::map<sqlite3*, Kept>;
// The plans remembered, by connection and statement; they go with the connection too.
auto& g_plans = *new std::map<sqlite3*, std::map<std::string, WindowPlan>>;

void KeptGoes(void* db) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_kept.erase(static_cast<sqlite3*>(db));
  g_plans.erase(static_cast<sqlite3*>(db));
}

// newsdesk_data_version(): the version of the main file as this connection sees it in
// its current read (SQLITE_FCNTL_DATA_VERSION): it changes with every change of the
// file, committed by this connection or another. Registered with the entry of the
// connection, which goes when the function does (the connection closes).
void DataVersion(sqlite3_context* context, int, sqlite3_value**) {
  unsigned int version = 0;
  if (sqlite3_file_control(static_cast<sqlite3*>(sqlite3_user_data(context)), "main", SQLITE_FCNTL_DATA_VERSION,
                           &version) != SQLITE_OK) {
    sqlite3_result_null(context);
    return;
  }
  sqlite3_result_int64(context, version);
}

bool Run(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The first row of `sql`, every column as text; nullopt when it fails, has no row or a NULL.
std::optional<std::vector<std::string>> FirstRow(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  std::optional<std::vector<std::string>> row;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    row.emplace();
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      const unsigned char* v = sqlite3_column_text(st, c);
      if (!v) {
        row.reset();
        break;
      }
      row->emplace_back(reinterpret_cast<const char*>(v));
    }
  }
  sqlite3_finalize(st);
  return row;
}

bool IsLower(const WindowBound& b) { return b.op == ">" || b.op == ">="; }

// Each bound at least as narrow as it was at `values`: a lower one no lower, an upper
// one no higher. Then an item inside the bounds now was inside them then.
std::string NoWider(const std::vector<WindowBound>& bounds, const std::vector<std::string>& values) {
  std::string all;
  for (size_t i = 0; i < bounds.size(); ++i)
    all += " AND (" + bounds[i].value + ")" + (IsLower(bounds[i]) ? ">=" : "<=") + values[i];
  return all;
}

// Reads the ids into the kept table; false when it fails (nothing is kept then).
bool Fill(sqlite3* db, const WordLookUp& lookUp, const std::vector<WindowBound>& bounds, Kept& kept) {
  if (!Run(db, "CREATE TEMP TABLE IF NOT EXISTS newsdesk_word_window(id INTEGER PRIMARY KEY)")) return false;
  std::string inside;
  for (size_t i = 0; i < bounds.size(); ++i) inside += " AND dtime" + bounds[i].op + kept.values[i];
  // One read transaction: the versions are those of the file the ids were read from.
  if (!Run(db, "BEGIN")) return false;
  const bool filled =
      Run(db, "DELETE FROM temp.newsdesk_word_window") &&
      Run(db, "INSERT OR IGNORE INTO temp.newsdesk_word_window(id) SELECT id FROM " + lookUp.table +
                  " WHERE id IN (SELECT rowid FROM " + lookUp.index + " WHERE " + lookUp.index + " MATCH " +
                  lookUp.expression + " UNION ALL " + lookUp.pending + ")" + inside);
  const auto version = filled ? FirstRow(db, "SELECT newsdesk_data_version()") : std::nullopt;
  if (!version || !Run(db, "COMMIT")) {
    Run(db, "ROLLBACK");
    return false;
  }
  kept.dataVersion = std::atoll((*version)[0].c_str());
  kept.changes = sqlite3_total_changes64(db);
  return true;
}

}  // namespace

std::string KeptWindowCandidates(sqlite3* db, const WordLookUp& lookUp, const std::vector<WindowBound>& bounds) {
  if (bounds.empty() || !sqlite3_get_autocommit(db)) return "";
  std::string key = lookUp.table + "|" + lookUp.index + "|" + lookUp.expression + "|" + lookUp.pending;
  bool known = false;
  Kept kept;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_kept.find(db);
    known = it != g_kept.end();
    if (known) kept = it->second;
  }
  if (!known) {
    if (sqlite3_create_function_v2(db, "newsdesk_data_version", 0, SQLITE_UTF8, db, DataVersion, nullptr, nullptr,
                                   KeptGoes) != SQLITE_OK)
      return "";
    std::lock_guard<std::mutex> lock(g_mutex);
    g_kept[db];
  }
  // The bounds' values and the file's version now (in a read of the file, so that the
  // version counts what other connections committed since).
  std::string now = "SELECT newsdesk_data_version()";
  for (const auto& b : bounds) {
    key += "|" + b.op + b.value;
    now += ", quote(" + b.value + ")";
  }
  const auto row = FirstRow(db, now + " FROM (SELECT 1 FROM main.sqlite_master LIMIT 1)");
  if (!row || row->size() != bounds.size() + 1) return "";
  const std::vector<std::string> values(row->begin() + 1, row->end());
  for (const auto& v : values)
    if (v == "NULL") return "";
  const bool serves = known && kept.key == key && kept.dataVersion == std::atoll((*row)[0].c_str()) &&
                      kept.changes == sqlite3_total_changes64(db) &&
                      FirstRow(db, "SELECT 1 WHERE 1" + NoWider(bounds, kept.values)).has_value();
  if (!serves) {
    kept = Kept{key, values};
    const bool filled = Fill(db, lookUp, bounds, kept);
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_kept.find(db);
    if (it == g_kept.end()) return "";
    it->second = filled ? kept : Kept{};
    if (!filled) return "";
  }
  const std::string guard = "(newsdesk_data_version()=" + std::to_string(kept.dataVersion) +
                            " AND total_changes()=" + std::to_string(kept.changes) + NoWider(bounds, kept.values) + ")";
  return "SELECT id FROM temp.newsdesk_word_window WHERE " + guard + " UNION ALL SELECT rowid FROM " + lookUp.index +
         " WHERE " + lookUp.index + " MATCH (CASE WHEN " + guard + " THEN " + lookUp.nothing + " ELSE " +
         lookUp.expression + " END) UNION ALL " + lookUp.pending;
}

void RememberWindowPlan(sqlite3* db, const std::string& sql, const WindowPlan& plan) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_kept.count(db)) return;  // (kept ids were never read on this connection)
  auto& plans = g_plans[db];
  if (plans.size() > 256) plans.clear();
  plans[sql] = plan;
  plans[sql].at = std::chrono::steady_clock::now();
}

std::string RecallWindowPlan(sqlite3* db, const std::string& sql) {
  WindowPlan plan;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto of = g_plans.find(db);
    if (of == g_plans.end()) return "";
    auto it = of->second.find(sql);
    if (it == of->second.end() || std::chrono::steady_clock::now() - it->second.at > std::chrono::minutes(1)) return "";
    plan = it->second;
  }
  const std::string candidates = KeptWindowCandidates(db, plan.lookUp, plan.bounds);
  return candidates.empty() ? "" : plan.before + candidates + plan.after;
}

}  // namespace fulltext
