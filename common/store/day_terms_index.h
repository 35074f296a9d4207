#pragma once
// newstab_fts_days: the terms of each item's bt and title (cjk_tokenizer.h), each
// joined to the item's day and kind ("市场/20261210/=新闻": the kind lower-cased as
// its column compares it, "=" before it; nothing after the day for no kind), in an index of its own (FTS5, external
// content: the view newstab_fts_days_items, rows and terms only). The items of one
// word and one day are then one short list, so a count of the items holding a word of
// one or two Chinese characters over many days adds up a few small lists instead of
// merging the word's items with each day's (plans/day_term_count.h). An item whose dtime
// does not begin with a real day has no terms here.
// (What cjkdaybigram reads of an item: "<yyyymmdd>\x01<kind>\x01<bt>\x01<title>".)
// It holds exactly the items newstab_fts and the kept counts hold (fulltext_schema.h):
// the same triggers take a changed or deleted item out of all three, the same batch
// takes the pending items into all three.
#include <string>

#include "common/store/fulltext_schema.h"

class Connection;
struct sqlite3;

namespace dayterms {

inline constexpr const char* kIndex = "newstab_fts_days";

// Builds the index (and its view) from the items meeting `items` (a condition on
// newstab's rows), in the caller's transaction; progress as the index's build.
void Build(Connection& db, const std::string& items, const FulltextProgress& progress);

// Whether the file has the index in this form.
bool Current(Connection& db);

// Drops the index and its view (the caller's transaction).
void Drop(Connection& db);

// The trigger statement that takes the item `row` ("old") out of the index where
// `held` (a condition) is true.
std::string RemoveStatement(const std::string& row, const std::string& held);

// Takes the items meeting `items` into the index (the batch's transaction).
void Add(Connection& db, const std::string& items);

// The name of a table of the connection's own (temp, FTS5's fts5vocab of the index,
// one row per term: term, doc) that tells how many items hold each term, made where
// missing; "" where it cannot be made. Its doc counts walk each term's list of items
// alone, without the merge of a MATCH: the items of a word over many days and kinds
// are counted from a range of terms ("市/20261201" <= term < "市/20261211"). It
// reads the index as it stands, deleted items taken out.
std::string Vocabulary(sqlite3* db);

}  // namespace dayterms
