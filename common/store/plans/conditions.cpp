/*
 * Classifies one top-level conjunct of a tokenised statement, the token range [c.b, c.e) or [b,
 * e), by the shapes the plans handle: dtime bounds, newstype conditions, bounds starting with a
 * real day, values naming no column, and conditions on kept columns. Most tests refuse at the
 * first token outside a short allowed list.
 */
#include "common/store/plans/conditions.h"

#include <algorithm>
#include <iterator>

#include "common/core/datetime.h"

namespace fulltext::detail {

// The operator must be the one token after dtime, and then either a lone string literal or jet_now
// ( [-] number ) must end the conjunct: dtime > jet_now ( - 15 ) is seven tokens, so c.e is c.b +
// 7.
bool IsDateBound(const Statement& st, const Conjunct& c) {
  if (!st.Is(c.b, "dtime")) return false;
  const size_t op = c.b + 1;
  if (!st.Is(op, ">") && !st.Is(op, ">=") && !st.Is(op, "<") && !st.Is(op, "<=")) return false;
  if (c.e == op + 2) return st.KindAt(op + 1) == Kind::Str;
  size_t k = op + 1;
  if (!st.Is(k++, "jet_now") || !st.Is(k++, "(")) return false;
  if (st.Is(k, "-")) ++k;
  return st.KindAt(k) == Kind::Num && st.Is(k + 1, ")") && c.e == k + 2;
}

bool IsKindCondition(const Statement& st, const Conjunct& c) {
  bool kind = false;
  for (size_t k = c.b; k < c.e; ++k) {
    if (st.KindAt(k) == Kind::Str) continue;
    if (st.Is(k, "newstype")) {
      kind = true;
      continue;
    }
    static const char* const words[] = {"=", "<>", "!=", "(", ")", ",", "in", "not", "is", "null", "and", "or"};
    if (!std::any_of(std::begin(words), std::end(words), [&](const char* w) { return st.Is(k, w); })) return false;
  }
  // An empty conjunct gives false, and so does one made of literals and operators without
  // newstype.
  return kind;
}

bool BeginsWithDay(const Statement& st, const Conjunct& c) {
  const size_t value = c.b + 2;
  if (st.KindAt(value) != Kind::Str) return true;  // jet_now(n): a full date-time
  // The value sits at c.b + 2, after a one-token operator. Its first ten characters must parse and
  // format back unchanged, so a text that does not start with a date as FormatDate writes it is
  // refused.
  const std::string day = st.Literal(value).substr(0, 10);
  DateTime t;
  return ParseDateTime(day, t) && FormatDate(t) == day;
}

bool NamesNoColumn(const Statement& st, size_t b, size_t e) {
  if (b >= e) return false;
  for (size_t k = b; k < e; ++k) {
    switch (st.KindAt(k)) {
      case Kind::Str:
      case Kind::Num:
        break;
      case Kind::Ident:
        if (!st.Is(k, "timestamp") && !st.Is(k, "interval")) return false;
        break;
      case Kind::Punct: {
        static const char* const signs[] = {"$", ":", "(", ")", "-", "+", "*", "."};
        if (!std::any_of(std::begin(signs), std::end(signs), [&](const char* w) { return st.Is(k, w); }))
          return false;
        break;
      }
    }
  }
  return true;
}

bool NamesOnlyKeptColumns(const Statement& st, const Conjunct& c, bool categorised) {
  static const char* const words[] = {"=",  "<>",  "!=", "(",  ")",    ",",  "keyword", "newstype",
                                      "or", "not", "in", "is", "null", "and"};
  for (size_t i = c.b; i < c.e; ++i) {
    const Kind kind = st.KindAt(i);
    if (kind == Kind::Str || kind == Kind::Num) continue;
    bool known = std::any_of(std::begin(words), std::end(words), [&](const char* w) { return st.Is(i, w); });
    known = known || (categorised && (st.Is(i, "cls") || st.Is(i, "clsid")));
    if (!known) return false;
  }
  return true;
}

}  // namespace fulltext::detail
