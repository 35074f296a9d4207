#pragma once
// Deleting many rows without shutting the other program out.
//
// One delete statement over hundreds of thousands of rows holds the file's write lock
// for tens of seconds: every write of the other program (the client marking the items
// of a page seen, the collector storing what it found) waits that long, and the
// window that waits stands still. Deleted in batches, each a transaction of its own
// with a short pause after it, another writer waits for one batch at most.
#include <string_view>

class Connection;

inline constexpr int kDeleteBatchRows = 1000;

// After a delete of many rows the whole full-text index is merged where the rows
// deleted are at least a tenth of those left (a purge after a long absence, a
// keyword's items); the oldest few of a large archive, which every start's purge
// takes, only carry on the merges under way, as FTS5's own merging would: merging
// a million items' whole index for a thousand of them wrote over a gigabyte.
inline constexpr int kWholeMergeShare = 10;
bool MergeWholeIndexAfter(long long deletedRows, long long rowsLeft);

// Deletes the rows of `table` (which has an `id` key) that the Jet condition `where`
// selects; returns how many. The rows deleted are those one
// "delete from <table> where <where>" would delete. Throws StoreError; batches done
// before the failure stay done. After a delete of many rows the table's full-text
// index is tidied in steps as well (fulltext_upkeep.h).
int DeleteInBatches(Connection& db, std::string_view table, std::string_view where,
                    int batchRows = kDeleteBatchRows);
