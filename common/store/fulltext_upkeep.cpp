#include "common/store/fulltext_upkeep.h"

#include <sqlite3.h>

#include <string>

#include "common/platform/pacing.h"
#include "common/store/connection.h"

namespace {
// Long enough for a writer polling for the lock to find it free (as between delete batches).
constexpr int kPauseBetweenStepsMs = 20;
// A bound on the steps of one call: far more than a purge of a million items needs.
constexpr int kMaxSteps = 100000;

bool HasIndex(Connection& db, const std::string& index) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db.Handle(), "select 1 from sqlite_master where type='table' and name=?1", -1, &st,
                         nullptr) != SQLITE_OK)
    return false;
  sqlite3_bind_text(st, 1, index.data(), static_cast<int>(index.size()), SQLITE_TRANSIENT);
  const bool found = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_finalize(st);
  return found;
}
}  // namespace

FulltextMergeSteps MergeFulltextInSteps(Connection& db, std::string_view table, int stepPages) {
  FulltextMergeSteps result;
  if (db.OnServer()) return result;
  const std::string index = std::string(table) + "_fts";
  if (index != "newstab_fts" && index != "blogstab_fts") return result;
  if (!HasIndex(db, index)) return result;
  // A positive page count carries on a merge that is under way and otherwise merges
  // only levels holding several segments; a negative one takes every segment, until
  // one is left. A step that found nothing to merge changes fewer than two rows of
  // the index.
  const std::string step =
      "insert into " + index + "(" + index + ", rank) values('merge', " + std::to_string(stepPages) + ")";
  for (int i = 0; i < kMaxSteps; ++i) {
    const int before = sqlite3_total_changes(db.Handle());
    db.Execute(step);
    if (sqlite3_total_changes(db.Handle()) - before < 2) return result;
    ++result.steps;
    Pause(kPauseBetweenStepsMs);
  }
  result.done = false;
  return result;
}
