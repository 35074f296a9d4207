/*
 * Splits a lexed statement's top-level conditions at "and", cuts a condition's source text,
 * matches token runs and finds a select's own "from", counting brackets so nested parts are
 * skipped.
 */
#include "common/store/plans/statement.h"

namespace fulltext::detail {

std::optional<std::vector<Conjunct>> SplitConjuncts(const Statement& st, size_t begin, bool refuseOr) {
  std::vector<Conjunct> conjuncts;
  int depth = 0;
  // Running to size() inclusive closes the last condition at the end.
  for (size_t k = begin; k <= st.size(); ++k) {
    if (k == st.size() || (depth == 0 && st.Is(k, "and"))) {
      if (k == begin) return std::nullopt;
      conjuncts.push_back({begin, k});
      begin = k + 1;
      continue;
    }
    if (refuseOr && depth == 0 && st.Is(k, "or")) return std::nullopt;
    if (st.Is(k, "(")) ++depth;
    // A ")" before its "(" fails at once.
    if (st.Is(k, ")") && --depth < 0) return std::nullopt;
  }
  return conjuncts;
}

std::string TextOf(const Statement& st, const Conjunct& c) {
  return st.Sql().substr(st.Begin(c.b), st.End(c.e - 1) - st.Begin(c.b));
}

bool Follows(const Statement& st, size_t& k, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (!st.Is(k++, w)) return false;
  return true;
}

size_t FromOf(const Statement& st, size_t select, size_t end) {
  int depth = 0;
  for (size_t k = select + 1; k < end; ++k) {
    if (st.Is(k, "(")) ++depth;
    if (st.Is(k, ")")) --depth;
    if (depth == 0 && st.Is(k, "from")) return k;
  }
  // 0 means none, since a "from" lies after select.
  return 0;
}

}  // namespace fulltext::detail
