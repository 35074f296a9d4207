/*
 * Works out which family of items a statement reads and finds its instr/strpos word conditions in
 * the statement's tokens. Each lone condition, or bracketed group of conditions joined by "or", is
 * one unit that a single look-up of the family's full-text index can serve. FindUnits gathers
 * units through MatchCondition, UnitExpression turns a unit into an index expression, and
 * Candidates joins that look-up with the ids not yet indexed.
 */
#include "common/store/plans/words.h"

#include <algorithm>
#include <map>

#include "common/store/cjk_tokenizer.h"
#include "common/store/fulltext_schema.h"

namespace fulltext::detail {

const Family kItems{"newstab", "newstab_fts", {"bt", "title", "nrzy", "source"}};
const Family kSubscriptionItems{"blogstab", "blogstab_fts", {"title", "source"}};

std::string PendingIds(const Family& family) {
  // The UNION ALL also yields ids above the index's high mark, so items written after the last
  // indexing still become candidates.
  return "SELECT id FROM " + PendingTableOf(family.index) + " UNION ALL SELECT id FROM " + family.table +
         " WHERE id>(SELECT id FROM " + UptoTableOf(family.index) + ")";
}

std::string Candidates(const Family& family, const std::string& expression) {
  const std::string index = family.index;
  return "SELECT rowid FROM " + index + " WHERE " + index + " MATCH " + expression + " UNION ALL " + PendingIds(family);
}

const Family* FamilyOf(const Statement& st) {
  const Family* family = nullptr;
  for (size_t i = 0; i < st.size(); ++i) {
    // Any join, a "from" naming a table of neither family, a second family, or a comma list gives
    // nullptr; "from (" is skipped so the sub-select's own "from" is checked instead. With no
    // "from" at all the result stays nullptr.
    if (st.Is(i, "join")) return nullptr;
    if (!st.Is(i, "from") || st.Is(i + 1, "(")) continue;
    if (i + 1 >= st.size() || st.KindAt(i + 1) != Kind::Ident) return nullptr;
    const std::string name = st.Lower(i + 1);
    const Family* f = name == "newstab" || name == "clsnewstab"  ? &kItems
                      : name == "blogstab" || name == "vworder" ? &kSubscriptionItems
                                                                : nullptr;
    if (!f || (family && family != f) || st.Is(i + 2, ",")) return nullptr;
    family = f;
  }
  return family;
}

namespace {

bool MatchCondition(const Statement& st, size_t i, Condition& out) {
  size_t k = i;
  // take advances k only on a match; lowers counts "lower(" pairs so that closes can require the
  // same number of ")".
  auto take = [&](std::string_view w) { return st.Is(k, w) ? (++k, true) : false; };
  auto lowers = [&]() {
    int n = 0;
    while (st.Is(k, "lower") && st.Is(k + 1, "(")) k += 2, ++n;
    return n;
  };
  auto closes = [&](int n) {
    for (int c = 0; c < n; ++c)
      if (!take(")")) return false;
    return true;
  };
  // Example: instr(lower(title),'a')<>0 gives n=1, column title, one ")" closed, then the word
  // 'a'; e ends just past the 0.
  if ((!take("instr") && !take("strpos")) || !take("(")) return false;
  int n = lowers();
  if (k >= st.size() || st.KindAt(k) != Kind::Ident) return false;
  out.column = st.Lower(k++);
  if (!closes(n) || !take(",")) return false;
  out.wordB = k;
  n = lowers();
  if (k >= st.size() || st.KindAt(k) != Kind::Str) return false;
  out.word = st.Literal(k++);
  if (!closes(n)) return false;
  out.wordE = k;
  if (!take(")")) return false;
  if (!take("<>") && !take(">") && !take("!=")) return false;
  if (k >= st.size() || st.Text(k) != "0") return false;
  out.b = i;
  out.e = k + 1;
  return true;
}

}  // namespace

std::vector<Unit> FindUnits(const Statement& st) {
  std::vector<Unit> units;
  for (size_t i = 0; i < st.size(); ++i) {
    if (st.Is(i, "(")) {
      Unit group{i, 0, {}};
      size_t k = i + 1;
      Condition c;
      // For "( c1 or c2 )" the unit runs from "(" to past ")". Any other token after a condition,
      // such as "and", leaves group.e at 0, and the conditions are then found one at a time below.
      while (MatchCondition(st, k, c)) {
        group.conditions.push_back(c);
        k = c.e;
        if (st.Is(k, "or")) {
          ++k;
          continue;
        }
        if (st.Is(k, ")")) group.e = k + 1;
        break;
      }
      if (group.e) {
        units.push_back(group);
        // i is set to e-1 so the loop's ++i resumes right after the unit, with no overlap.
        i = group.e - 1;
        continue;
      }
    }
    Condition c;
    if (MatchCondition(st, i, c)) {
      units.push_back({c.b, c.e, {c}});
      i = c.e - 1;
    }
  }
  return units;
}

std::string UnitExpression(const Unit& unit, const Family& family) {
  std::map<std::string, std::vector<std::string>> columnsOfWord;
  std::vector<std::string> order;
  for (const auto& c : unit.conditions) {
    // One column outside the index spoils the whole unit, since a single look-up must cover every
    // or-branch.
    if (std::find(family.columns.begin(), family.columns.end(), c.column) == family.columns.end()) return "";
    // Words keep their first-seen order and their columns are de-duplicated: title 'a', source
    // 'a', bt 'b' give "{title source} : (a's terms) OR {bt} : (b's terms)".
    if (!columnsOfWord.count(c.word)) order.push_back(c.word);
    auto& cols = columnsOfWord[c.word];
    if (std::find(cols.begin(), cols.end(), c.column) == cols.end()) cols.push_back(c.column);
  }
  std::string expression;
  for (const auto& word : order) {
    const std::string terms = cjk::MatchExpression(word);
    if (terms.empty()) return "";
    std::string cols;
    for (const auto& c : columnsOfWord[word]) cols += (cols.empty() ? "" : " ") + c;
    expression += (expression.empty() ? "" : " OR ") + ("{" + cols + "} : (" + terms + ")");
  }
  return expression;
}

}  // namespace fulltext::detail
