#include "common/store/plans/file_words.h"

#include <optional>
#include <vector>

#include "common/store/plans/conditions.h"
#include "common/store/plans/file_archive.h"
#include "common/store/plans/pages.h"
#include "common/store/plans/words.h"
#include "common/store/plans/word_window.h"

namespace fulltext::detail {

// ---- The newest items of a category holding rare words, in a window.
//
// The same statement with words the index looks up: each block of an overview reads
// every item holding the words in the whole archive to keep those of its window,
// category and kind. The items holding them inside the window's bounds are read once
// and kept for the blocks that follow (word_window.h), each block reading those alone
// while the file is as it was; the statement keeps every condition of its own.

std::string PlanWindowWords(sqlite3* db, const Statement& st, bool& restsOnRows, bool* wordsAsWritten) {
  const auto shape = ReadNewestOfCategory(st);
  if (!shape) return "";
  const size_t from = shape->from, order = shape->order;
  if (FamilyOf(st) != &kItems || FindUnits(st).size() != 1) return "";
  const std::string conditions = st.Sql().substr(st.Begin(from + 3), st.Begin(order) - st.Begin(from + 3));
  const Statement where(conditions);
  const auto split = SplitConjuncts(where, 0, true);
  if (!split) return "";
  // The window: the bounds of dtime joined to every other condition by "and".
  std::vector<WindowBound> bounds;
  bool category = false, lower = false;
  for (const auto& c : *split) {
    if (where.Is(c.b, "clsid") && where.Is(c.b + 1, "=") && c.e == c.b + 3 && where.KindAt(c.b + 2) == Kind::Num)
      category = true;
    if (IsDateBound(where, c) && BeginsWithDay(where, c)) {
      bounds.push_back({std::string(where.Text(c.b + 1)), TextOf(where, {c.b + 2, c.e})});
      lower = lower || where.Is(c.b + 1, ">") || where.Is(c.b + 1, ">=");
    }
  }
  if (!category || !lower) return "";
  // (An index built before it held the day cannot be asked for the "dnone" that
  // matches nothing.)
  if (!IndexHoldsDays(db))
    return "";
  // The statement with a mark where the candidates go.
  const std::string mark = "\x01";
  std::optional<WordLookUp> lookUp;
  const std::string marked = PlanWords(db, st, WordPlan::ByFrequency, [&](const std::string& expression) {
    lookUp = WordLookUp{kItems.table, kItems.index, expression, Quoted("{itemday} : \"dnone\""), PendingIds(kItems)};
    return mark;
  });
  // No unit served by the index: the words are left to the statement as written.
  if (wordsAsWritten && marked == st.Sql()) *wordsAsWritten = true;
  const size_t at = marked.find(mark);
  if (!lookUp || at == std::string::npos || marked.find(mark, at + 1) != std::string::npos ||
      st.Sql().find(mark) != std::string::npos)
    return "";
  const std::string candidates = KeptWindowCandidates(db, *lookUp, bounds);
  if (candidates.empty()) return "";
  const std::string before = marked.substr(0, at), after = marked.substr(at + mark.size());
  if (!Prepares(db, before + candidates + after)) return "";
  RememberWindowPlan(db, st.Sql(), {*lookUp, bounds, before, after});
  restsOnRows = true;  // the kept ids' versions are written into the text
  return before + candidates + after;
}

}  // namespace fulltext::detail
