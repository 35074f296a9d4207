#pragma once
// The kept counts on a server: newstab_counts, the number of items per keyword and
// kind, and the view clsnewstab_counts that joins it to the categories as clsnewstab
// joins the items (the same objects as a file's, fulltext_schema.h), kept in step by
// a trigger in the transaction of every insert, delete and change of an item. A
// whole-archive count of the items then reads a few thousand count rows instead of
// every item (PgEngine plans such counts with fulltext::PlanKeptCount).
class Connection;

// Makes them and fills them from the stored items, in one transaction, when the
// server has none; nothing is issued when they are present. Throws StoreError.
void UpgradeServerCounts(Connection& db);
