#pragma once
// Keeping the file's full-text index cheap to write after many of its items are deleted.
//
// A delete of thousands of items leaves the index a large segment of delete markers,
// and SQLite FTS5's automatic merging then drags that segment along a piece at a
// time: every insert after such a purge pays for part of it, for thousands of
// inserts. Merging the whole index into one segment ('optimize') ends that, but takes
// seconds at a million items with the write lock held. Here the same merge is done in
// steps of a bounded number of pages, each a transaction of its own with a short
// pause after it, so the other program's writes wait for one step at most.
#include <string_view>

class Connection;

// Deletes of fewer rows than this leave markers that the automatic merging absorbs.
inline constexpr int kMergeAfterDeletedRows = 1000;
// Leaf pages one merge step writes at most; negative: the whole index is merged.
inline constexpr int kMergeStepPages = -200;

struct FulltextMergeSteps {
  int steps = 0;     // steps that merged something
  bool done = true;  // false when the step limit stopped it with work left
};

// Merges the full-text index of `table` (newstab, blogstab) in steps of at most
// |stepPages| pages until nothing is left to merge: with a positive count only the
// merges under way and levels of several segments, with a negative one every segment
// into one (as 'optimize' does, in pieces). Does nothing on a server, or where the
// table has no index. Throws StoreError.
FulltextMergeSteps MergeFulltextInSteps(Connection& db, std::string_view table, int stepPages = kMergeStepPages);
