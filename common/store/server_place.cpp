#include "common/store/server_place.h"

#include <cstdint>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/postgres/pg_day_counts.h"
#include "common/store/postgres/pg_index_forms.h"
#include "common/store/postgres/pg_kept_counts.h"
#include "common/store/postgres/pg_seen_state.h"
#include "common/store/postgres/pg_term_counts.h"
#include "common/store/postgres/pg_vacuum_settings.h"
#include "common/store/postgres/pg_word_index.h"
#include "common/store/shipped_layout.h"
#include "common/store/store_error.h"

std::string ServerPlace::Shown() const { return GbkToUtf8(Location().server); }

bool ServerPlace::AwaitsLayout(Connection& db) const { return db.TableNames().empty(); }

// The first client or collector that finds the database empty lays it out, holding a
// lock of the server's; the others then find it filled.
bool ServerPlace::LayOutWhenEmpty(Connection& db) const {
  if (!AwaitsLayout(db)) return false;
  db.Execute("select pg_advisory_lock(20130902)");
  try {
    if (db.TableNames().empty()) {
      db.Execute("create extension if not exists citext");
      MakeShippedLayout(db);
    }
  } catch (...) {
    db.Execute("select pg_advisory_unlock(20130902)");
    throw;
  }
  db.Execute("select pg_advisory_unlock(20130902)");
  return true;
}

// The server keeps the counts by a trigger of its own (postgres/pg_kept_counts.h),
// counts per day for the counts of a date window (postgres/pg_day_counts.h), and an
// index of the items' terms of its own (postgres/pg_word_index.h).
void ServerPlace::UpgradeTextIndex(Connection& db,
                                   const std::function<void(std::int64_t done, std::int64_t total)>& progress) const {
  UpgradeServerCounts(db);
  UpgradeServerDayCounts(db);
  UpgradeServerWordIndex(db, progress);
  UpgradeServerTermCounts(db);
}

// A login that does not own the tables cannot set them: the desk works on without,
// and the next start tries again.
void ServerPlace::UpgradeUpkeepSettings(Connection& db) const {
  try {
    UpgradeServerVacuumSettings(db);
  } catch (const StoreError&) {
  }
}

int ServerPlace::KeepTextIndex(Connection& db) const { return UpkeepServerTermCounts(db); }

void ServerPlace::RebuildChangedIndexes(Connection& db, const std::vector<ShippedIndex>& present) const {
  ::RebuildChangedIndexes(db, present);
}

// No file to copy: VACUUM (ANALYZE) gives the room of deleted rows back and refreshes
// the planner's statistics, on the same days. The server's size is its
// administrator's to weigh, so only the days count: the member's and the archive's
// (another member's start or the server's autovacuum may have done it).
StorePlace::CompactionStep ServerPlace::WeighCompaction(const Compaction& rules) const {
  if (!rules.due(UINTMAX_MAX) || !rules.archiveDue(Location().server)) return CompactionStep::NotDue;
  return CompactionStep::Compact;
}

void ServerPlace::Compact(const Compaction&) const { Connection(Location()).Execute("VACUUM (ANALYZE)"); }

// Every reader has their own new items (postgres/pg_seen_state.h).
void ServerPlace::UpgradeSeenState(Connection& db) const { UpgradeServerSeenState(db); }
