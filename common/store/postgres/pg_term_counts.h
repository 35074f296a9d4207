#pragma once
// The kept counts of the common terms on a server. A word held by a large share of the
// items (市场, 政策, 市) is counted by reading most of the archive: the index of terms
// finds its items, but the server still reads every page they lie on. For such terms
// the server keeps, per term, kind and day, how many items hold the term in their
// title (bt or title, as the title search reads them) and in their text (bt or nrzy,
// as the microblog search reads them):
// - newstab_keptwords lists the terms kept (Chinese characters only: a text holds
//   them whatever the case of its letters), each ready once its counts are built;
// - newstab_termcounts holds the counts as rows that add up: a trigger in the
//   transaction of every insert, delete and change of an item inserts one row per kept
//   term the item held (-1) and holds (+1); writers only insert, so two collectors
//   never wait on one another's rows. Now and then the rows are folded into one row per
//   key (UpkeepServerTermCounts).
// The rows hold no keyword: a keyword's items are few and read fast by the index of
// keywords, while a row per keyword would make the table as many times larger and
// every insert write as many more rows. A count of a kept term over a date window then
// adds up the rows of the days wholly inside the window and reads only the items of
// the days the window cuts (fulltext::PlanServerWords writes such counts).
#include <string>
#include <string_view>
#include <vector>

class Connection;

// Makes the tables and the triggers when the server lacks them, and lists the terms
// that the newest items hold most (ListServerTerms); their counts are built later, by
// the collectors (UpkeepServerTermCounts), not at a program's start. Counts kept per
// keyword too (an earlier form) are dropped and their terms counted again by the
// upkeep. Nothing is issued when the tables are present. Throws StoreError.
void UpgradeServerTermCounts(Connection& db);

// Lists `terms` (UTF-8) as kept, not ready: from then on every change of an item
// writes its rows for them. Terms that are not Chinese characters only, or listed
// already, are passed over. Returns how many were listed. Throws StoreError.
int ListServerTerms(Connection& db, const std::vector<std::string>& terms);

// Builds the counts of up to `most` listed terms not ready yet, each in one
// transaction while the writers go on (they wait only for the writers that began
// before the term was listed), and makes them ready. Returns how many. Throws StoreError.
int BuildServerTerms(Connection& db, int most);

// ListServerTerms, then BuildServerTerms of every term not ready.
int KeepServerTerms(Connection& db, const std::vector<std::string>& terms);

// The terms among the newest `sample` items' titles held by at least `share` of them.
std::vector<std::string> CommonServerTerms(Connection& db, int sample, double share);

// The collectors' upkeep, every few seconds: builds one listed term not ready yet, or
// else folds the rows of the counts into one per key, at most once a minute per
// program and by one program at a time. Returns the terms built or the rows folded.
// Throws StoreError.
int UpkeepServerTermCounts(Connection& db);

// Whether `name` is one of these objects (the tables, their indexes).
bool IsServerTermCountObject(std::string_view name);
