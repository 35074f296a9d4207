#pragma once
// A count of the items holding words of one or two Chinese characters in their bt or
// title over a date window, from the index of terms by day (day_terms_index.h):
//   select count(1) from newstab|clsnewstab where <dtime bounds> and
//     ( instr(lower(bt),lower('市场'))<>0 or instr(lower(title),lower('市场'))<>0) ...
// (the overview's count line and the forum-style count with the search panel's words).
// The days the bounds hold whole are summed from one short list per word and day; the
// bounds' own days are tested in the time index (a word of few items: its items of
// those days read), the items of no real day read through the main index's "dx" term.
// Of one word, the whole days' lists of the kinds left are one range of terms, each
// list's items counted by the index's vocabulary (day_terms_index.h) instead of matched
// one by one; so is a whole-archive count of one word (no bounds: every day).
#include <sqlite3.h>

#include <string>
#include <vector>

namespace fulltext {

struct DayTermCountInput {
  std::vector<std::string> units;   // the main index's expression of each word condition
  std::vector<std::string> bounds;  // the dtime bounds as the statement writes them ("dtime>jet_now(-15)");
                                    // none: every item meets the dates (one word only)
  std::string dates;                // the bounds joined by "and"
  std::string match;                // the main index's expression of the words (and kinds)
  std::string kinds = "1";          // the statement's conditions of the kind, joined by "and"
  bool rare = false;                // the words are held by few items
};

// The number of the items in the indexes (not the pending ones) that the statement
// counts, as an SQL expression; "" where the words are not each one term in bt and
// title alike, or the file has no index of terms by day kept with the main index.
// The caller has checked that the statement's other conditions are of the kind alone
// and that the categories join each item once.
std::string DayTermCount(sqlite3* db, const DayTermCountInput& input);

}  // namespace fulltext
