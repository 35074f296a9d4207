#pragma once
// What the store keeps beside the items so that searches and counts do not read the
// whole archive, all kept in step by triggers in the transaction of every insert,
// update and delete of an item:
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
// fulltext_plan.h decides when a statement reads them.
#include <cstdint>
#include <functional>
#include <string_view>

class Connection;

// (items indexed so far, items to index); called between steps of a build.
using FulltextProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Makes whichever of the above is missing (or, for an index, lacks a column it holds
// now) and fills it from the stored items, each in one transaction (all or nothing). Nothing is issued when all are present. Throws
// StoreError.
void UpgradeFulltext(Connection& db, const FulltextProgress& progress);

// Whether a schema object (table, the index's own tables, trigger, index or view,
// by name) is one of the above. A copy of the items made row by row (recovery of a
// damaged file) leaves them out: UpgradeFulltext builds them again from the items.
bool IsFulltextObject(std::string_view name);
