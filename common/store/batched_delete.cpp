#include "common/store/batched_delete.h"

#include <string>

#include "common/platform/pacing.h"
#include "common/store/connection.h"
#include "common/store/fulltext_upkeep.h"

namespace {
// Long enough for a writer polling for the lock to find it free.
constexpr int kPauseBetweenBatchesMs = 20;
}  // namespace

int DeleteInBatches(Connection& db, std::string_view table, std::string_view where, int batchRows) {
  const std::string t(table);
  const std::string batch = "delete from " + t + " where id in (select top " + std::to_string(batchRows) + " id from " +
                            t + " where " + std::string(where) + ")";
  int total = 0;
  for (;;) {
    const int n = db.Execute(batch);
    total += n;
    if (n < batchRows) break;
    Pause(kPauseBetweenBatchesMs);
  }
  // The index's delete markers, merged in now in small steps rather than by the
  // next few thousand inserts.
  if (total >= kMergeAfterDeletedRows) {
    const long long left = db.Open("select count(1) as n from " + t)["n"].AsInt();
    MergeFulltextInSteps(db, table, MergeWholeIndexAfter(total, left) ? kMergeStepPages : -kMergeStepPages);
  }
  return total;
}

bool MergeWholeIndexAfter(long long deletedRows, long long rowsLeft) {
  return deletedRows >= kMergeAfterDeletedRows && deletedRows * kWholeMergeShare >= rowsLeft;
}
