#include "common/store/postgres/pg_claims.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "common/store/postgres/pg_engine.h"
#include "common/store/store_error.h"

namespace {

constexpr const char* kLease = "10 minutes";
constexpr auto kRenewEvery = std::chrono::minutes(1);
// The first key of the items' advisory locks (the second is the text's hash).
constexpr int kItemLocks = 7301;
constexpr const char* kUndefinedTable = "42P01";

const std::string kTable =
    "CREATE TABLE IF NOT EXISTS workclaims (rotation text NOT NULL, thing integer NOT NULL, "
    "holder text NOT NULL, backend integer NOT NULL, expires timestamptz NOT NULL, "
    "PRIMARY KEY (rotation, thing))";

// Taken where nobody holds it, where the holder is this connection, where the claim
// ran out, or where the holder's session has ended.
const std::string kClaim = std::string(
    "INSERT INTO workclaims AS c (rotation, thing, holder, backend, expires) "
    "VALUES ($1, $2::integer, $3, pg_backend_pid(), now() + interval '") + kLease + "') "
    "ON CONFLICT (rotation, thing) DO UPDATE SET holder = EXCLUDED.holder, backend = EXCLUDED.backend, "
    "expires = EXCLUDED.expires WHERE c.holder = EXCLUDED.holder OR c.expires < now() "
    "OR NOT EXISTS (SELECT 1 FROM pg_stat_activity a WHERE a.pid = c.backend)";
const std::string kRelease = "DELETE FROM workclaims WHERE rotation = $1 AND thing = $2::integer AND holder = $3";
const std::string kReleaseAll = "DELETE FROM workclaims WHERE holder = $1 AND rotation <> 'purge'";
const std::string kRenew = std::string("UPDATE workclaims SET expires = now() + interval '") + kLease +
                           "' WHERE holder = $1 AND rotation <> 'purge'";
// One row per day: the collector that inserts it purges; a later day's row stands
// for the days before it.
const std::string kPurgeDay =
    "INSERT INTO workclaims (rotation, thing, holder, backend, expires) "
    "SELECT 'purge', $1::integer, $2, pg_backend_pid(), now() "
    "WHERE NOT EXISTS (SELECT 1 FROM workclaims WHERE rotation = 'purge' AND thing >= $1::integer) "
    "ON CONFLICT (rotation, thing) DO NOTHING";
// The claims of holders that are gone: the lease over, or the session ended.
const std::string kForgetEnded =
    "DELETE FROM workclaims AS c WHERE rotation <> 'purge' AND (c.expires < now() "
    "OR NOT EXISTS (SELECT 1 FROM pg_stat_activity a WHERE a.pid = c.backend))";
const std::string kOlderPurgeDays = "DELETE FROM workclaims WHERE rotation = 'purge' AND thing < $1::integer";

std::string RotationName(Rotation rotation) {
  const RotationTable t = TableOf(rotation);
  return std::string(t.table) + "." + t.stamp;
}

// Rows of the rotation's table whose stamp is later than the one the walk read.
std::string StampedSince(Rotation rotation) {
  const RotationTable t = TableOf(rotation);
  return std::string("SELECT 1 FROM ") + t.table + " WHERE id = $1::integer AND coalesce(" + t.stamp +
         ", '1899-12-30') > $2::timestamp";
}

std::string NewHolder() {
  static std::atomic<long> serial{0};
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return std::string(host) + "/" + std::to_string(getpid()) + "/" + std::to_string(++serial);
}

// A key's hash, ASCII letters folded (FNV-1a).
std::int32_t KeyHash(const std::string& key) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    h = (h ^ c) * 16777619u;
  }
  return static_cast<std::int32_t>(h);
}

// The keys' hashes in ascending order, each once: two collectors locking the same
// keys take them in the same order.
std::vector<std::string> LockOrder(const std::vector<std::string>& keys) {
  std::vector<std::int32_t> hashes;
  for (const std::string& key : keys) hashes.push_back(KeyHash(key));
  std::sort(hashes.begin(), hashes.end());
  hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
  std::vector<std::string> texts;
  for (std::int32_t h : hashes) texts.push_back(std::to_string(h));
  return texts;
}

std::string LockStatement(const char* function, std::size_t keys) {
  std::string sql = "SELECT ";
  for (std::size_t i = 1; i <= keys; ++i)
    sql += std::string(i > 1 ? ", " : "") + function + "(" + std::to_string(kItemLocks) + ", $" + std::to_string(i) +
           "::integer)";
  return sql;
}

int DayNumber(DateTime day) {
  const std::string d = FormatDate(day);  // yyyy-mm-dd
  return std::atoi((d.substr(0, 4) + d.substr(5, 2) + d.substr(8, 2)).c_str());
}

}  // namespace

PgClaims::PgClaims(PgEngine& engine) : engine_(engine), holder_(NewHolder()) {}

PgClaims::~PgClaims() {
  if (held_ == 0) return;
  try {
    Run(kReleaseAll, {holder_});
  } catch (const StoreError&) {
    // the server lets the claims of an ended session go by itself
  }
}

int PgClaims::Run(const std::string& sql, const std::vector<std::string>& params) {
  std::vector<const char*> values;
  for (const std::string& p : params) values.push_back(p.c_str());
  for (int attempt = 0;; ++attempt) {
    try {
      auto res = engine_.Run(sql, values, "");
      return std::atoi(PQcmdTuples(res.get()));
    } catch (const StoreError&) {
      if (attempt > 0 || engine_.lastState_ != kUndefinedTable || engine_.inTransaction_) throw;
    }
    try {
      engine_.Run(kTable, {}, "");
    } catch (const StoreError&) {
      // another collector made it at the same moment
    }
  }
}

bool PgClaims::Claim(Rotation rotation, int id, DateTime stampAsRead) {
  const std::string name = RotationName(rotation), thing = std::to_string(id);
  if (Run(kClaim, {name, thing, holder_}) == 0) return false;
  ++held_;
  renewed_ = std::chrono::steady_clock::now();
  // Done by another collector since the walk read it: its claim was let go after
  // its stamp was written, so the stamp is seen now that the claim is ours.
  if (Run(StampedSince(rotation), {thing, FormatDateTimeFull(stampAsRead)}) > 0) {
    Release(rotation, id);
    return false;
  }
  return true;
}

void PgClaims::Release(Rotation rotation, int id) {
  if (held_ > 0) --held_;
  Run(kRelease, {RotationName(rotation), std::to_string(id), holder_});
}

void PgClaims::Renew() {
  const auto now = std::chrono::steady_clock::now();
  if (held_ == 0 || now - renewed_ < kRenewEvery) return;
  renewed_ = now;
  Run(kRenew, {holder_});
}

void PgClaims::LockItem(const std::vector<std::string>& keys) {
  const std::vector<std::string> order = LockOrder(keys);
  if (order.empty()) return;
  try {
    Run(LockStatement("pg_advisory_lock", order.size()), order);
  } catch (const StoreError&) {
    // A lock taken before the statement failed (the server broke a deadlock) is
    // held by the session until it is let go.
    for (const std::string& key : order) {
      try {
        Run(LockStatement("pg_advisory_unlock", 1), {key});
      } catch (const StoreError&) {
      }
    }
    throw;
  }
}

void PgClaims::UnlockItem(const std::vector<std::string>& keys) {
  const std::vector<std::string> order = LockOrder(keys);
  if (!order.empty()) Run(LockStatement("pg_advisory_unlock", order.size()), order);
}

bool PgClaims::TakeDailyPurge(DateTime today) {
  const std::string day = std::to_string(DayNumber(today));
  if (Run(kPurgeDay, {day, holder_}) == 0) return false;
  Run(kOlderPurgeDays, {day});
  return true;
}

int PgClaims::ForgetEndedClaims() { return Run(kForgetEnded, {}); }
