#pragma once
// Keeping the file's full-text index cheap to write after many of its items are deleted.
//
// A delete of thousands of items leaves the index a large segment of delete markers,
// and SQLite FTS5's automatic merging then drags that segment along a piece at a
// time: every insert after such a purge pays for part of it and costs about three
// times as much as before, for thousands of inserts. Merging the markers in at once
// ('optimize') takes seconds at a million items with the write lock held. Here the
// merge is done in small steps instead, each a transaction of its own with a short
// pause after it, so the other program's writes wait for one step at most.
#include <string_view>

class Connection;

// Deletes of fewer rows than this leave markers that the automatic merging absorbs.
inline constexpr int kMergeAfterDeletedRows = 1000;
// Leaf pages one merge step writes at most.
inline constexpr int kMergeStepPages = 200;

struct FulltextMergeSteps {
  int steps = 0;     // steps that merged something
  bool done = true;  // false when the step limit stopped it with work left
};

// Merges the pending work of the full-text index of `table` (newstab, blogstab) in
// steps of at most `stepPages` pages until nothing is left to merge. Does nothing on
// a server, or where the table has no index. Throws StoreError.
FulltextMergeSteps MergeFulltextInSteps(Connection& db, std::string_view table, int stepPages = kMergeStepPages);
