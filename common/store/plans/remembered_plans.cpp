/*
 * Keeps finished plans per connection, keyed by statement text and mode, for up to a minute while
 * the schema version is unchanged. A connection's map is made on first use, after a close hook is
 * registered that drops it.
 */
#include "common/store/plans/remembered_plans.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "common/store/plans/connection_state.h"

namespace fulltext {

namespace {

using Clock = std::chrono::steady_clock;

struct Plan {
  std::string planned;
  std::int64_t schema = -1;
  Clock::time_point at;
};

std::mutex& g_mutex = *new std::mutex;  // (never destroyed: connection_state.h)
// By connection, then statement and mode; a connection's plans go when it closes.
auto& g_plans = *new std::map<sqlite3*, std::map<std::pair<std::string, int>, Plan>>;

void PlansGo(void* db) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_plans.erase(static_cast<sqlite3*>(db));
}

std::int64_t SchemaVersion(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  std::int64_t version = -1;
  if (sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    version = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return version;
}

}  // namespace

std::string RecallPlan(sqlite3* db, const std::string& sql, int mode) {
  Plan plan;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto of = g_plans.find(db);
    if (of == g_plans.end()) return "";
    auto it = of->second.find({sql, mode});
    if (it == of->second.end()) return "";
    // Expired entries go only when looked up; the others stay until the 512-entry reset or until
    // the connection closes.
    if (Clock::now() - it->second.at > std::chrono::minutes(1)) {
      of->second.erase(it);
      return "";
    }
    plan = it->second;
  }
  // The entry was copied under the lock, so the schema query runs without holding it.
  return plan.schema >= 0 && plan.schema == SchemaVersion(db) ? plan.planned : "";
}

void RememberPlan(sqlite3* db, const std::string& sql, int mode, const std::string& planned) {
  const std::int64_t schema = SchemaVersion(db);
  // Without a schema version the plan could not be checked on recall, so nothing is kept.
  if (schema < 0) return;
  bool known;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    known = g_plans.count(db) > 0;
  }
  // (Not under the lock: a failed registration calls PlansGo at once.)
  if (!known && !detail::WhenClosed(db, "newsdesk_plans_remembered", PlansGo)) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& plans = g_plans[db];
  // A full map is emptied at once rather than trimmed by age.
  if (plans.size() >= 512) plans.clear();
  plans[{sql, mode}] = Plan{planned, schema, Clock::now()};
}

}  // namespace fulltext
