#pragma once
// What the store keeps beside the items so that searches and counts do not read the
// whole archive:
// - newstab_fts, blogstab_fts: full-text indexes (SQLite FTS5, external content, the
//   "cjkbigram" terms of cjk_tokenizer.h) of the items' bt, title, nrzy, source, kind
//   (newstype) and day (itemday, one term worked out from dtime; the index reads the
//   items through the view newstab_fts_items that adds it) and of the subscription
//   items' title and source; they hold terms and row ids only;
// - newstab_counts: the number of items per keyword and kind, and the view
//   clsnewstab_counts that joins it to the categories as clsnewstab joins the items;
// - newstab_daycounts: the number of items per keyword, kind and day (the "yyyy-mm-dd"
//   a dtime begins with; none for a dtime that is no real date), and the view
//   clsnewstab_daycounts, for the counts of a date window.
// An item written is neither indexed nor counted in its transaction: the index and the
// counts hold the items up to an id (the one row of newstab_fts_upto, blogstab_fts_upto)
// except those listed in newstab_fts_pending (blogstab_fts_pending: items in them
// changed since, items given an id at or below the mark), and the writer takes the
// pending ones into both in batches of its own (IndexPendingItems). An item is in the
// index and the counts, or pending, never both; triggers in the transaction of every
// update and delete of an item keep it so. Every plan that reads the index or the
// counts reads the pending items too (fulltext_plan.h).
// fulltext_plan.h decides when a statement reads them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class Connection;

// (items indexed so far, items to index); called between steps of a build.
using FulltextProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Makes whichever of the above is missing (or, for an index, lacks a column it holds
// now) and fills it from the stored items, each in one transaction (all or nothing);
// counts an earlier build kept item by item are taken over (less the pending items)
// and kept as above from then on. Nothing is issued when all are present. Throws
// StoreError.
void UpgradeFulltext(Connection& db, const FulltextProgress& progress);

// Items of each table put into the index per transaction at most.
inline constexpr int kPendingBatch = 1000;

// The tables beside a full-text index (e.g. "newstab_fts"): its pending items, and
// the mark up to which it holds every item but those.
std::string PendingTableOf(std::string_view index);
std::string UptoTableOf(std::string_view index);

// The ids of the pending items of `table` (newstab, blogstab) as a query (SQLite text,
// and the store's dialect alike): those listed and those above the mark.
std::string PendingItemIds(std::string_view table);

// Puts up to `batch` of the pending items of `table` (newstab, blogstab), oldest
// first, into its index (and newstab's into the counts) in one short transaction of
// its own; returns how many. 0 on a server, on a file without the index, or inside an
// open transaction (the items stay pending for the writer's next batch). Throws
// StoreError.
int IndexPendingItems(Connection& db, std::string_view table, int batch = kPendingBatch);

// One batch of each indexed table (what a writer does every few seconds); returns how many.
int IndexPendingBatches(Connection& db);

// Every pending item of both tables, batch after batch; returns how many.
std::int64_t IndexAllPendingItems(Connection& db);

// Whether a schema object (table, the index's own tables, trigger, index or view,
// by name) is one of the above. A copy of the items made row by row (recovery of a
// damaged file) leaves them out: UpgradeFulltext builds them again from the items.
bool IsFulltextObject(std::string_view name);
