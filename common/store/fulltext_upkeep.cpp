#include "common/store/fulltext_upkeep.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/platform/pacing.h"
#include "common/store/connection.h"
#include "common/store/store_place.h"

namespace {
// Long enough for a writer polling for the lock to find it free (as between delete batches).
constexpr int kPauseBetweenStepsMs = 20;
// A bound on the steps of one call: far more than a purge of a million items needs.
constexpr int kMaxSteps = 100000;
}  // namespace

FulltextMergeSteps MergeFulltextInSteps(Connection& db, std::string_view table, int stepPages) {
  FulltextMergeSteps result;
  if (!db.Place().IndexesTextInSteps()) return result;
  const std::string index = std::string(table) + "_fts";
  if (index != "newstab_fts" && index != "blogstab_fts") return result;
  const std::vector<std::string> tables = db.TableNames();
  if (std::find(tables.begin(), tables.end(), index) == tables.end()) return result;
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
