#include "common/store/jet_sql.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "common/core/datetime.h"

namespace {

// Deeper nesting than this is refused (SQLite's own expression depth limit is 1000).
constexpr size_t kMaxNesting = 500;

enum class Tok { Space, String, Date, Ident, Bracket, Number, Punct };

struct Token {
  Tok type;
  std::string text;  // String: the SQLite literal with its quotes; Date: the content between '#'
};

bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsIdentPart(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

std::string Lower(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

std::string SingleQuoted(std::string_view content) {
  std::string r = "'";
  for (char c : content) {
    if (c == '\'') r += '\'';
    r += c;
  }
  r += '\'';
  return r;
}

// The text of a single-quoted literal token, its doubled quotes undone.
std::string LiteralContent(std::string_view literal) {
  std::string content;
  for (size_t i = 1; i + 1 < literal.size(); ++i) {
    content += literal[i];
    if (literal[i] == '\'' && literal[i + 1] == '\'') ++i;
  }
  return content;
}

std::vector<Token> Tokenise(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    if (std::isspace(c)) {
      while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
      out.push_back({Tok::Space, " "});
    } else if (c == '\'') {
      size_t j = i + 1;
      for (;;) {
        if (j >= s.size()) break;
        if (s[j] == '\'') {
          if (j + 1 < s.size() && s[j + 1] == '\'') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      size_t end = j < s.size() ? j + 1 : s.size();
      std::string lit(s.substr(i, end - i));
      if (j >= s.size()) lit += '\'';  // an unterminated text ends the statement
      out.push_back({Tok::String, lit});
      i = end;
    } else if (c == '"') {
      // Jet: a double-quoted text is a text literal.
      std::string content;
      size_t j = i + 1;
      while (j < s.size()) {
        if (s[j] == '"') {
          if (j + 1 < s.size() && s[j + 1] == '"') {
            content += '"';
            j += 2;
            continue;
          }
          break;
        }
        content += s[j++];
      }
      out.push_back({Tok::String, SingleQuoted(content)});
      i = j < s.size() ? j + 1 : s.size();
    } else if (c == '#') {
      size_t j = s.find('#', i + 1);
      if (j == std::string_view::npos) {
        out.push_back({Tok::Punct, "#"});
        ++i;
      } else {
        out.push_back({Tok::Date, std::string(s.substr(i + 1, j - i - 1))});
        i = j + 1;
      }
    } else if (c == '[') {
      size_t j = s.find(']', i + 1);
      size_t end = j == std::string_view::npos ? s.size() : j + 1;
      out.push_back({Tok::Bracket, std::string(s.substr(i, end - i))});
      i = end;
    } else if (std::isdigit(c) || (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      size_t j = i;
      while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
      if (j < s.size() && (s[j] == 'e' || s[j] == 'E') && j + 1 < s.size() &&
          (std::isdigit(static_cast<unsigned char>(s[j + 1])) || s[j + 1] == '-' || s[j + 1] == '+')) {
        j += 2;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      }
      out.push_back({Tok::Number, std::string(s.substr(i, j - i))});
      i = j;
    } else if (IsIdentStart(c)) {
      size_t j = i;
      while (j < s.size() && IsIdentPart(static_cast<unsigned char>(s[j]))) ++j;
      out.push_back({Tok::Ident, std::string(s.substr(i, j - i))});
      i = j;
    } else {
      static const char* twos[] = {"<>", "<=", ">=", "!=", "||", "=="};
      bool two = false;
      for (auto t : twos) {
        if (s.substr(i, 2) == t) {
          out.push_back({Tok::Punct, t});
          i += 2;
          two = true;
          break;
        }
      }
      if (!two) {
        out.push_back({Tok::Punct, std::string(1, static_cast<char>(c))});
        ++i;
      }
    }
  }
  return out;
}

bool IsIdent(const Token& t, std::string_view lowerName) {
  return t.type == Tok::Ident && t.text.size() == lowerName.size() && Lower(t.text) == lowerName;
}
bool IsPunct(const Token& t, std::string_view p) { return t.type == Tok::Punct && t.text == p; }

// Index of the next non-space token at or after i, or size.
size_t NextSig(const std::vector<Token>& t, size_t i) {
  while (i < t.size() && t[i].type == Tok::Space) ++i;
  return i;
}
// Index of the previous non-space token before i, or npos.
size_t PrevSig(const std::vector<Token>& t, size_t i) {
  while (i > 0) {
    --i;
    if (t[i].type != Tok::Space) return i;
  }
  return std::string::npos;
}

// For every '(' the index of its ')'; false when the parentheses do not pair up.
bool PairParentheses(const std::vector<Token>& t, std::vector<size_t>& match, size_t& depthReached) {
  match.assign(t.size(), t.size());
  std::vector<size_t> open;
  depthReached = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (IsPunct(t[i], "(")) {
      open.push_back(i);
      depthReached = std::max(depthReached, open.size());
    } else if (IsPunct(t[i], ")")) {
      if (open.empty()) return false;
      match[open.back()] = i;
      open.pop_back();
    }
  }
  return open.empty();
}

// Jet's "select [distinct] top N ..." becomes "select [distinct] ... LIMIT N" at the
// end of that select, also for selects nested in parentheses. A select ends at the
// ')' closing the parenthesis it stands in, at a "union" or ';' of its own level, or
// at the end of the statement. One pass: the counts wait on a stack of levels.
void MoveTopToLimit(std::vector<Token>& t) {
  std::vector<Token> out;
  out.reserve(t.size() + 8);
  std::vector<std::vector<std::string>> levels(1);  // pending counts per open parenthesis
  auto flush = [&](std::vector<std::string>& counts) {
    for (const std::string& count : counts) {
      out.push_back({Tok::Space, " "});
      out.push_back({Tok::Ident, "LIMIT"});
      out.push_back({Tok::Space, " "});
      out.push_back({Tok::Number, count});
      out.push_back({Tok::Space, " "});
    }
    counts.clear();
  };
  for (size_t i = 0; i < t.size(); ++i) {
    if (IsPunct(t[i], "(")) {
      out.push_back(t[i]);
      levels.emplace_back();
      continue;
    }
    if (IsPunct(t[i], ")")) {
      flush(levels.back());
      if (levels.size() > 1) levels.pop_back();
      out.push_back(t[i]);
      continue;
    }
    if (IsIdent(t[i], "union") || IsPunct(t[i], ";")) {
      flush(levels.back());
      out.push_back(t[i]);
      continue;
    }
    if (!IsIdent(t[i], "select")) {
      out.push_back(t[i]);
      continue;
    }
    size_t j = NextSig(t, i + 1);
    if (j < t.size() && (IsIdent(t[j], "distinct") || IsIdent(t[j], "distinctrow"))) j = NextSig(t, j + 1);
    size_t n = j < t.size() && IsIdent(t[j], "top") ? NextSig(t, j + 1) : t.size();
    if (n >= t.size() || t[n].type != Tok::Number) {
      out.push_back(t[i]);
      continue;
    }
    // "select", an optional "distinct", then the count moves to the end.
    out.insert(out.end(), t.begin() + i, t.begin() + j);
    levels.back().push_back(t[n].text);
    i = n;
  }
  for (auto& counts : levels) flush(counts);
  t = std::move(out);
}

struct Condition {
  std::vector<size_t> sig;  // positions of the non-space tokens of one condition
};

// "col in ('a','b','c') and col<>'b'": a value that another condition of the same
// where clause rules out is left out of the in-list. The rows are the same, but
// SQLite no longer walks the index range of a value that cannot match: the web
// column of a page (every kind but news) would otherwise step through all news
// items of its keywords before it finds one row.
void DropExcludedInValues(std::vector<Token>& t) {
  for (size_t w = 0; w < t.size(); ++w) {
    if (!IsIdent(t[w], "where")) continue;
    // The conditions joined by "and" at the clause's own level; anything else
    // there (or, not, between, case) leaves the clause as it is.
    std::vector<Condition> conditions(1);
    bool plain = true;
    int depth = 0;
    for (size_t k = w + 1; k < t.size(); ++k) {
      const Token& tok = t[k];
      if (IsPunct(tok, ")") && depth == 0) break;
      if (depth == 0 && (IsPunct(tok, ";") || IsIdent(tok, "order") || IsIdent(tok, "group") ||
                         IsIdent(tok, "having") || IsIdent(tok, "limit") || IsIdent(tok, "union")))
        break;
      if (IsPunct(tok, "(")) ++depth;
      if (IsPunct(tok, ")")) --depth;
      if (depth == 0 && (IsIdent(tok, "or") || IsIdent(tok, "not") || IsIdent(tok, "between") ||
                         IsIdent(tok, "case") || IsIdent(tok, "xor") || IsIdent(tok, "eqv") || IsIdent(tok, "imp")))
        plain = false;
      if (depth == 0 && IsIdent(tok, "and")) {
        conditions.emplace_back();
      } else if (tok.type != Tok::Space) {
        conditions.back().sig.push_back(k);
      }
    }
    if (!plain) continue;
    // col<>'text'
    std::vector<std::pair<std::string, std::string>> excluded;  // lower-case column, literal
    for (const auto& c : conditions)
      if (c.sig.size() == 3 && t[c.sig[0]].type == Tok::Ident && IsPunct(t[c.sig[1]], "<>") &&
          t[c.sig[2]].type == Tok::String)
        excluded.emplace_back(Lower(t[c.sig[0]].text), t[c.sig[2]].text);
    if (excluded.empty()) continue;
    // col in ('text', ...), last first so that earlier token positions stay valid.
    for (auto c = conditions.rbegin(); c != conditions.rend(); ++c) {
      const auto& s = c->sig;
      if (s.size() < 5 || t[s[0]].type != Tok::Ident || !IsIdent(t[s[1]], "in") || !IsPunct(t[s[2]], "(") ||
          !IsPunct(t[s.back()], ")"))
        continue;
      std::vector<std::string> values;
      bool literals = true;
      for (size_t v = 3; v + 1 < s.size(); ++v) {
        const bool valuePlace = (v - 3) % 2 == 0;
        if (valuePlace ? t[s[v]].type != Tok::String : !IsPunct(t[s[v]], ",")) literals = false;
        if (valuePlace) values.push_back(t[s[v]].text);
      }
      if (!literals || (s.size() - 4) % 2 == 0) continue;  // not "( 'a' , 'b' )"
      const std::string column = Lower(t[s[0]].text);
      std::vector<Token> kept;
      for (const auto& v : values) {
        bool out = false;
        for (const auto& [col, lit] : excluded) out = out || (col == column && lit == v);
        if (out) continue;
        if (!kept.empty()) kept.push_back({Tok::Punct, ","});
        kept.push_back({Tok::String, v});
      }
      if (kept.empty() || kept.size() == values.size() * 2 - 1) continue;  // nothing to drop, or nothing left
      t.erase(t.begin() + s[2] + 1, t.begin() + s.back());
      t.insert(t.begin() + s[2] + 1, kept.begin(), kept.end());
    }
  }
}

std::string StrftimeFormat(std::string_view jetFormat) {
  std::string f;
  std::string s(jetFormat);
  bool lastWasHour = false;
  for (size_t i = 0; i < s.size();) {
    auto starts = [&](const char* p) {
      size_t n = std::char_traits<char>::length(p);
      return s.size() - i >= n && Lower(s.substr(i, n)) == p;
    };
    if (starts("yyyy")) {
      f += "%Y";
      i += 4;
      lastWasHour = false;
    } else if (starts("hh")) {
      f += "%H";
      i += 2;
      lastWasHour = true;
    } else if (starts("nn")) {
      f += "%M";
      i += 2;
      lastWasHour = false;
    } else if (starts("mm")) {
      f += lastWasHour ? "%M" : "%m";
      i += 2;
      lastWasHour = false;
    } else if (starts("dd")) {
      f += "%d";
      i += 2;
      lastWasHour = false;
    } else if (starts("ss")) {
      f += "%S";
      i += 2;
      lastWasHour = false;
    } else {
      if (s[i] == '%') f += '%';
      if (s[i] != ':' && s[i] != ' ') lastWasHour = lastWasHour && s[i] == ':';
      f += s[i++];
    }
  }
  return f;
}

// A Jet format ("yyyy-mm-dd hh:mm") as PostgreSQL's to_char reads it; other
// letters are quoted so that to_char keeps them as they are.
std::string ToCharFormat(std::string_view jetFormat) {
  const std::string f = StrftimeFormat(jetFormat);
  std::string out;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] == '%' && i + 1 < f.size()) {
      switch (f[++i]) {
        case 'Y': out += "YYYY"; break;
        case 'm': out += "MM"; break;
        case 'd': out += "DD"; break;
        case 'H': out += "HH24"; break;
        case 'M': out += "MI"; break;
        case 'S': out += "SS"; break;
        default: out += f[i];
      }
    } else if (std::isalpha(static_cast<unsigned char>(f[i]))) {
      out += std::string("\"") + f[i] + "\"";
    } else {
      out += f[i];
    }
  }
  return out;
}

// Jet's datediff on PostgreSQL: boundaries crossed between two date-times (each
// argument written once).
std::string PgDateDiff(const std::string& unit, const std::string& from, const std::string& to) {
  const std::string f = "(" + from + ")::timestamp", t = "(" + to + ")::timestamp";
  auto crossed = [&](const char* field, const char* seconds) {
    return "((extract(epoch from date_trunc('" + std::string(field) + "'," + t +
           "))-extract(epoch from date_trunc('" + field + "'," + f + ")))/" + seconds + ")::bigint";
  };
  if (unit == "'d'" || unit == "'y'" || unit == "'w'") return "(" + t + "::date-" + f + "::date)";
  if (unit == "'h'") return crossed("hour", "3600");
  if (unit == "'n'") return crossed("minute", "60");
  if (unit == "'s'") return "round(extract(epoch from (" + t + "-" + f + ")))::bigint";
  if (unit == "'m'")
    return "(SELECT (extract(year from jet_t)-extract(year from jet_f))*12+extract(month from jet_t)-"
           "extract(month from jet_f) FROM (SELECT " + t + " jet_t," + f + " jet_f) jet_m)::bigint";
  if (unit == "'yyyy'") return "(extract(year from " + t + ")-extract(year from " + f + "))::bigint";
  return "NULL";
}

// PostgreSQL sorts NULL after every value, SQLite (and Jet) before: each item of an
// "order by" says where NULL goes, so that (for example) a keyword never collected
// comes first in its rotation on both engines.
void NullsAsSqlite(std::vector<Token>& t) {
  struct Level {
    bool ordering = false;
    bool desc = false;
    bool item = false;
  };
  std::vector<Token> out;
  out.reserve(t.size() + 8);
  std::vector<Level> levels(1);
  auto endItem = [&](Level& l) {
    if (l.ordering && l.item) {
      out.push_back({Tok::Space, " "});
      out.push_back({Tok::Ident, l.desc ? "NULLS LAST" : "NULLS FIRST"});
      out.push_back({Tok::Space, " "});
    }
    l.desc = l.item = false;
  };
  for (size_t i = 0; i < t.size(); ++i) {
    Level& l = levels.back();
    const Token& tok = t[i];
    if (IsPunct(tok, "(")) {
      if (l.ordering) l.item = true;
      out.push_back(tok);
      levels.emplace_back();
      continue;
    }
    if (IsPunct(tok, ")")) {
      endItem(l);
      if (levels.size() > 1) levels.pop_back();
      out.push_back(tok);
      continue;
    }
    if (l.ordering && (IsPunct(tok, ",") || IsIdent(tok, "limit") || IsIdent(tok, "union") ||
                       IsIdent(tok, "offset") || IsPunct(tok, ";"))) {
      endItem(l);
      if (!IsPunct(tok, ",")) l.ordering = false;
      out.push_back(tok);
      continue;
    }
    if (IsIdent(tok, "order")) {
      const size_t by = NextSig(t, i + 1);
      if (by < t.size() && IsIdent(t[by], "by")) {
        endItem(l);
        out.insert(out.end(), t.begin() + i, t.begin() + by + 1);
        l.ordering = true;
        i = by;
        continue;
      }
    }
    if (l.ordering && tok.type != Tok::Space) {
      if (IsIdent(tok, "desc")) l.desc = true;
      else if (!IsIdent(tok, "asc")) l.item = true;
    }
    out.push_back(tok);
  }
  for (size_t k = levels.size(); k > 0; --k) endItem(levels[k - 1]);
  t = std::move(out);
}

// The columns of "create [unique] index I on T(a, b desc)" keep NULL where the
// statements' "order by" puts it (NullsAsSqlite): first going up, last going down.
// An index of PostgreSQL's own order (NULL last going up) cannot give the order
// "dtime desc NULLS LAST", and every newest-first page would sort all its rows.
void IndexNullsAsSqlite(std::vector<Token>& t) {
  size_t k = NextSig(t, 0);
  if (k >= t.size() || !IsIdent(t[k], "create")) return;
  k = NextSig(t, k + 1);
  if (k < t.size() && IsIdent(t[k], "unique")) k = NextSig(t, k + 1);
  if (k >= t.size() || !IsIdent(t[k], "index")) return;
  while (k < t.size() && !IsIdent(t[k], "on")) ++k;
  for (; k < t.size() && !IsPunct(t[k], "("); ++k)
    if (IsIdent(t[k], "using") && !IsIdent(t[NextSig(t, k + 1) < t.size() ? NextSig(t, k + 1) : k], "btree"))
      return;  // only a btree index has an order
  if (k >= t.size()) return;
  std::vector<Token> out(t.begin(), t.begin() + k + 1);
  int depth = 0;
  bool desc = false, stated = false;
  auto endColumn = [&] {
    if (!stated) {
      out.push_back({Tok::Space, " "});
      out.push_back({Tok::Ident, desc ? "NULLS LAST" : "NULLS FIRST"});
    }
    desc = stated = false;
  };
  size_t i = k + 1;
  for (; i < t.size(); ++i) {
    const Token& tok = t[i];
    if (IsPunct(tok, "(")) ++depth;
    if (depth == 0 && (IsPunct(tok, ",") || IsPunct(tok, ")"))) {
      while (!out.empty() && out.back().type == Tok::Space) out.pop_back();
      endColumn();
      out.push_back(tok);
      if (IsPunct(tok, ")")) break;
      continue;
    }
    if (IsPunct(tok, ")")) --depth;
    if (depth == 0 && IsIdent(tok, "desc")) desc = true;
    if (depth == 0 && IsIdent(tok, "nulls")) stated = true;
    out.push_back(tok);
  }
  if (i >= t.size()) return;  // unbalanced: left as written
  out.insert(out.end(), t.begin() + i + 1, t.end());
  t = std::move(out);
}

// PostgreSQL wants a name for a select in "from ( ... )"; Jet and SQLite do not.
void NameDerivedTables(std::vector<Token>& t) {
  static const char* const notAName[] = {"where", "order", "group", "having", "limit", "union", "inner",
                                         "left",  "right", "join",  "on",     "cross", "full",  "natural",
                                         "outer", "offset"};
  int named = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (!IsPunct(t[i], "(")) continue;
    const size_t before = PrevSig(t, i);
    const size_t inside = NextSig(t, i + 1);
    if (before == std::string::npos || !(IsIdent(t[before], "from") || IsIdent(t[before], "join"))) continue;
    if (inside >= t.size() || !IsIdent(t[inside], "select")) continue;
    int depth = 0;
    size_t close = t.size();
    for (size_t k = i; k < t.size(); ++k) {
      if (IsPunct(t[k], "(")) ++depth;
      if (IsPunct(t[k], ")") && --depth == 0) {
        close = k;
        break;
      }
    }
    if (close >= t.size()) return;
    const size_t after = NextSig(t, close + 1);
    bool hasName = after < t.size() && t[after].type == Tok::Ident;
    for (const char* word : notAName)
      if (hasName && IsIdent(t[after], word)) hasName = false;
    if (hasName) continue;
    const std::vector<Token> name = {{Tok::Space, " "}, {Tok::Ident, "AS"}, {Tok::Space, " "},
                                     {Tok::Ident, "jet_from" + std::to_string(++named)}};
    t.insert(t.begin() + close + 1, name.begin(), name.end());
  }
}

class Emitter {
 public:
  // `match` pairs every '(' of `t` with its ')' (PairParentheses).
  Emitter(const std::vector<Token>& t, const std::vector<size_t>& match,
          const std::function<bool(std::string_view)>& isText, bool ddl, JetTarget target)
      : t_(t), match_(match), isText_(isText), ddl_(ddl), pg_(target == JetTarget::Postgres) {}

  // Whether the text emitted reads the programs' clock (PostgreSQL's $1).
  bool UsesNow() const { return usesNow_; }

  std::string Emit(size_t b, size_t e) {
    std::string out;
    for (size_t i = b; i < e; ++i) i = EmitOne(i, e, out);
    return out;
  }

 private:
  size_t Close(size_t open) const { return match_[open]; }

  // Splits the arguments of the call whose '(' is at open; returns the ')' index.
  // Each argument is emitted once; `literals` (when given) receives, per argument, the
  // index of its token when the argument is one text literal, else npos.
  size_t Args(size_t open, std::vector<std::string>& args, std::vector<size_t>* literals = nullptr) {
    const size_t close = Close(open);
    size_t start = open + 1;
    auto add = [&](size_t end) {
      args.push_back(Trim(Emit(start, end)));
      if (!literals) return;
      const size_t first = NextSig(t_, start);
      const bool one = first < end && t_[first].type == Tok::String && NextSig(t_, first + 1) >= end;
      literals->push_back(one ? first : std::string::npos);
    };
    for (size_t k = open + 1; k < close; ++k) {
      if (IsPunct(t_[k], "(")) {
        k = Close(k);  // nested parentheses hold no argument separator of this call
      } else if (IsPunct(t_[k], ",")) {
        add(k);
        start = k + 1;
      }
    }
    if (close > open + 1 || !args.empty()) add(close);
    return close;
  }

  static std::string Trim(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  bool IsTextOperand(size_t k) const {
    if (k >= t_.size()) return false;
    const Token& tok = t_[k];
    if (tok.type == Tok::String) return true;
    if (tok.type == Tok::Ident && isText_) {
      size_t n = NextSig(t_, k + 1);
      if (n < t_.size() && IsPunct(t_[n], "(")) return false;  // a function call
      if (n < t_.size() && IsPunct(t_[n], ".")) return false;  // a table qualifier
      return isText_(tok.text);
    }
    return false;
  }

  // Type names in a column definition of "create table" / "alter table ... add".
  bool IsTypePosition(size_t i) const {
    if (!ddl_) return false;
    size_t p = PrevSig(t_, i);
    if (p == std::string::npos) return false;
    if (t_[p].type != Tok::Ident && t_[p].type != Tok::Bracket) return false;
    size_t pp = PrevSig(t_, p);
    if (pp == std::string::npos) return false;
    return IsPunct(t_[pp], "(") || IsPunct(t_[pp], ",") || IsIdent(t_[pp], "column") || IsIdent(t_[pp], "add");
  }

  // The last token of an identity column's type ("counter", "int identity(1,1)
  // primary key"), or npos when the type at i is none.
  size_t IdentityEnd(size_t i, size_t e) const {
    const std::string name = Lower(t_[i].text);
    const size_t n = NextSig(t_, i + 1);
    const bool hasLength = n < e && IsPunct(t_[n], "(");
    if (!(name == "counter" || name == "autoincrement" ||
          ((name == "int" || name == "integer" || name == "long") && n < e && IsIdent(t_[n], "identity"))))
      return std::string::npos;
    size_t k = i + 1;
    if (n < e && IsIdent(t_[n], "identity")) {
      k = n + 1;
      size_t p = NextSig(t_, k);
      if (p < e && IsPunct(t_[p], "(")) k = Close(p) + 1;
    } else if (hasLength) {
      k = Close(n) + 1;
    }
    size_t p = NextSig(t_, k);
    if (p < e && IsIdent(t_[p], "primary")) {
      size_t q = NextSig(t_, p + 1);
      if (q < e && IsIdent(t_[q], "key")) k = q + 1;
    }
    return k - 1;
  }

  size_t EmitType(size_t i, size_t e, std::string& out) {
    if (pg_) return EmitPostgresType(i, e, out);
    std::string name = Lower(t_[i].text);
    size_t n = NextSig(t_, i + 1);
    bool hasLength = n < e && IsPunct(t_[n], "(");
    if (const size_t last = IdentityEnd(i, e); last != std::string::npos) {
      out += "INTEGER PRIMARY KEY AUTOINCREMENT";
      return last;
    }
    if (name == "nvarchar" || name == "varchar" || name == "char" || name == "nchar" ||
        (name == "text" && hasLength)) {
      size_t k = i;
      std::string type = t_[i].text;
      if (hasLength) {
        size_t close = Close(n);
        type += Emit(n, close + 1);
        k = close;
      }
      out += type + " COLLATE NOCASE";
      return k;
    }
    if (name == "text" || name == "memo" || name == "longtext" || name == "ntext" || name == "longchar") {
      out += "longtext COLLATE NOCASE";
      return i;
    }
    if (name == "bit" || name == "yesno" || name == "logical" || name == "boolean") {
      out += "bit DEFAULT 0";
      return i;
    }
    if (name == "datetime" || name == "date" || name == "time" || name == "timestamp") {
      out += "datetime";
      return i;
    }
    if (name == "long" || name == "smallint" || name == "byte" || name == "short" || name == "tinyint") {
      out += "int";
      return i;
    }
    if (name == "double" || name == "single" || name == "float" || name == "real" || name == "currency" ||
        name == "money") {
      out += "real";
      return i;
    }
    out += t_[i].text;
    return i;
  }

  // The column types on PostgreSQL: texts without a length limit that compare
  // ignoring ASCII case (citext in the "C" collation, as the file's NOCASE), bits as smallint (the catalogue names them "bit" again),
  // date-times to the second, identities that also take a given id.
  size_t EmitPostgresType(size_t i, size_t e, std::string& out) {
    const std::string name = Lower(t_[i].text);
    const size_t n = NextSig(t_, i + 1);
    const bool hasLength = n < e && IsPunct(t_[n], "(");
    const size_t afterLength = hasLength ? Close(n) : i;
    if (const size_t last = IdentityEnd(i, e); last != std::string::npos) {
      out += "bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
      return last;
    }
    static const char* const texts[] = {"nvarchar", "varchar", "char",     "nchar",   "text",
                                        "memo",     "longtext", "ntext",   "longchar"};
    for (const char* t : texts)
      if (name == t) {
        out += "citext COLLATE \"C\"";  // folds ASCII letters only, sorts by code point
        return afterLength;
      }
    if (name == "bit" || name == "yesno" || name == "logical" || name == "boolean") {
      out += "smallint DEFAULT 0";
      return i;
    }
    if (name == "datetime" || name == "date" || name == "time" || name == "timestamp") {
      out += "timestamp(0)";
      return i;
    }
    if (name == "double" || name == "single" || name == "float" || name == "real" || name == "currency" ||
        name == "money") {
      out += "double precision";
      return i;
    }
    out += "integer";  // int, integer, long, smallint, byte, short, tinyint
    return afterLength;
  }

  // The programs' clock as PostgreSQL reads it: the statement's first parameter.
  std::string PgNow() {
    usesNow_ = true;
    return "$1::timestamp(0)";
  }

  size_t EmitOne(size_t i, size_t e, std::string& out) {
    const Token& tok = t_[i];
    switch (tok.type) {
      case Tok::Space:
      case Tok::String:
      case Tok::Number:
        out += tok.text;
        return i;
      case Tok::Bracket:
        // PostgreSQL folds the names it is given unquoted to lower case.
        out += pg_ ? "\"" + Lower(tok.text.substr(1, tok.text.size() >= 2 ? tok.text.size() - 2 : 0)) + "\""
                   : tok.text;
        return i;
      case Tok::Date: {
        std::string norm;
        out += NormaliseDateLiteral(tok.text, norm) ? SingleQuoted(norm) : SingleQuoted(tok.text);
        return i;
      }
      case Tok::Punct:
        if (tok.text == "&") {
          out += "||";
        } else if (tok.text == "+") {
          size_t p = PrevSig(t_, i);
          size_t n = NextSig(t_, i + 1);
          bool text = (p != std::string::npos && IsTextOperand(p)) || IsTextOperand(n);
          out += text ? "||" : "+";
        } else if (pg_ && tok.text == "==") {
          out += "=";
        } else {
          out += tok.text;
        }
        return i;
      case Tok::Ident:
        break;
    }
    size_t p = PrevSig(t_, i);
    if (p != std::string::npos && IsPunct(t_[p], ".")) {
      out += tok.text;
      return i;
    }
    std::string name = Lower(tok.text);
    size_t n = NextSig(t_, i + 1);
    bool call = n < e && IsPunct(t_[n], "(");

    if (IsTypePosition(i)) {
      static const char* types[] = {"counter", "autoincrement", "int", "integer", "long", "nvarchar", "varchar",
                                    "char", "nchar", "text", "memo", "longtext", "ntext", "longchar", "bit",
                                    "yesno", "logical", "boolean", "datetime", "date", "time", "timestamp",
                                    "smallint", "byte", "short", "tinyint", "double", "single", "float",
                                    "real", "currency", "money"};
      for (auto ty : types)
        if (name == ty) return EmitType(i, e, out);
    }
    if (!call && name == "true") {
      out += "1";
      return i;
    }
    if (!call && name == "false") {
      out += "0";
      return i;
    }
    if (name == "now") {
      size_t k = i;
      if (call) {
        size_t close = Close(n);
        k = close;
      }
      // now - N / now + N: whole (or fractional) days.
      size_t op = NextSig(t_, k + 1);
      if (op < e && (IsPunct(t_[op], "-") || IsPunct(t_[op], "+"))) {
        size_t num = NextSig(t_, op + 1);
        if (num < e && t_[num].type == Tok::Number) {
          if (pg_)
            out += "(" + PgNow() + t_[op].text + t_[num].text + "*interval '1 day')";
          else
            out += "jet_now(" + std::string(t_[op].text == "-" ? "-" : "") + t_[num].text + ")";
          return num;
        }
      }
      out += pg_ ? PgNow() : "jet_now(0)";
      return k;
    }
    if (name == "date" && call) {
      size_t close = Close(n);
      if (NextSig(t_, n + 1) == close) {
        out += pg_ ? PgNow() + "::date::timestamp(0)" : "jet_today()";
        return close;
      }
    }
    if (!call) {
      out += tok.text;
      return i;
    }
    if (name == "lcase") {
      out += "lower";
      return i;
    }
    if (name == "ucase") {
      out += "upper";
      return i;
    }
    if (name == "len") {
      out += "length";
      return i;
    }
    if (name == "mid") {
      out += "substr";
      return i;
    }
    if (name == "rnd") {
      out += "random()";
      return Close(n);
    }
    std::vector<std::string> a;
    if (name == "instr") {
      size_t close = Args(n, a);
      std::string start = "1", s, sub;
      bool textCompare = true;  // Jet's default in queries
      if (a.size() == 2) {
        s = a[0];
        sub = a[1];
      } else if (a.size() >= 3) {
        start = a[0];
        s = a[1];
        sub = a[2];
        if (a.size() >= 4) textCompare = a[3] != "0";
      } else {
        out += "instr(" + (a.empty() ? std::string() : a[0]) + ")";
        return close;
      }
      if (textCompare) {
        s = "lower(" + s + ")";
        sub = "lower(" + sub + ")";
      }
      // Every argument is written once, so nested calls stay as long as they were.
      if (pg_) {
        if (start == "1") {
          out += "strpos(" + s + "," + sub + ")";
        } else {
          // The start (a number in every statement of the programs) is written twice.
          const std::string from = "greatest((" + start + ")::integer,1)";
          out += "coalesce(nullif(strpos(substr(" + s + "," + from + ")," + sub + "),0)+" + from + "-1,0)";
        }
      } else if (start == "1") {
        out += "instr(" + s + "," + sub + ")";
      } else {
        out += "jet_instr(" + start + "," + s + "," + sub + ")";
      }
      return close;
    }
    if (name == "format") {
      std::vector<size_t> literals;
      size_t close = Args(n, a, &literals);
      if (a.size() == 2 && literals[1] != std::string::npos) {
        const std::string fmt = LiteralContent(t_[literals[1]].text);
        if (pg_)
          out += "to_char((" + a[0] + ")::timestamp," + SingleQuoted(ToCharFormat(fmt)) + ")";
        else
          out += "strftime(" + SingleQuoted(StrftimeFormat(fmt)) + "," + a[0] + ")";
      } else {
        out += a.empty() ? std::string("NULL") : a[0];
      }
      return close;
    }
    if (name == "datediff") {
      size_t close = Args(n, a);
      if (a.size() >= 3) {
        std::string unit = Lower(a[0]);
        std::string from = a[1], to = a[2];
        if (pg_) {
          out += PgDateDiff(unit, from, to);
        } else if (unit == "'d'" || unit == "'y'" || unit == "'w'") {
          out += "CAST(julianday(date(" + to + "))-julianday(date(" + from + ")) AS INTEGER)";
        } else if (unit == "'h'") {
          out += "CAST((julianday(strftime('%Y-%m-%d %H:00:00'," + to + "))-julianday(strftime('%Y-%m-%d %H:00:00'," +
                 from + ")))*24 AS INTEGER)";
        } else if (unit == "'n'") {
          out += "CAST(round((julianday(strftime('%Y-%m-%d %H:%M:00'," + to +
                 "))-julianday(strftime('%Y-%m-%d %H:%M:00'," + from + ")))*1440) AS INTEGER)";
        } else if (unit == "'s'") {
          out += "CAST(round((julianday(" + to + ")-julianday(" + from + "))*86400) AS INTEGER)";
        } else if (unit == "'m'") {
          out += "(jet_months(strftime('%Y%m'," + to + "))-jet_months(strftime('%Y%m'," + from + ")))";
        } else if (unit == "'yyyy'") {
          out += "(CAST(strftime('%Y'," + to + ") AS INTEGER)-CAST(strftime('%Y'," + from + ") AS INTEGER))";
        } else {
          out += "NULL";
        }
      } else {
        out += "NULL";
      }
      return close;
    }
    if (name == "isnull") {
      size_t close = Args(n, a);
      out += "(" + (a.empty() ? std::string("NULL") : a[0]) + " IS NULL)";
      return close;
    }
    if (name == "nz") {
      size_t close = Args(n, a);
      out += (pg_ ? "coalesce(" : "ifnull(") + (a.empty() ? std::string("NULL") : a[0]) + "," +
             (a.size() > 1 ? a[1] : "''") + ")";
      return close;
    }
    if (pg_ && name == "iif") {
      size_t close = Args(n, a);
      if (a.size() == 3)
        out += "(CASE WHEN " + a[0] + " THEN " + a[1] + " ELSE " + a[2] + " END)";
      else
        out += "NULL";
      return close;
    }
    out += tok.text;
    return i;
  }

  const std::vector<Token>& t_;
  const std::vector<size_t>& match_;
  const std::function<bool(std::string_view)>& isText_;
  bool ddl_;
  bool pg_;
  bool usesNow_ = false;
};

}  // namespace

bool NormaliseDateLiteral(std::string_view text, std::string& out) {
  DateTime t;
  if (!ParseDateTime(text, t)) return false;
  out = FormatDateTimeFull(t);
  return true;
}

JetTranslation TranslateJet(std::string_view jet, const std::function<bool(std::string_view)>& isTextColumn,
                            JetTarget target) {
  JetTranslation r;
  std::vector<Token> t = Tokenise(jet);
  // Drop a trailing ';'.
  for (size_t k = t.size(); k > 0; --k) {
    if (t[k - 1].type == Tok::Space) continue;
    if (IsPunct(t[k - 1], ";")) t.erase(t.begin() + (k - 1));
    break;
  }
  std::vector<size_t> sig;
  for (size_t k = 0; k < t.size() && sig.size() < 6; ++k)
    if (t[k].type != Tok::Space) sig.push_back(k);
  auto word = [&](size_t n) -> std::string { return n < sig.size() ? Lower(t[sig[n]].text) : std::string(); };

  bool ddl = false;
  if (word(0) == "alter" && word(1) == "table") {
    if (word(3) == "alter") {
      r.kind = JetTranslation::Kind::NoOp;
      return r;
    }
    if (word(3) == "drop" && word(4) == "constraint") {
      r.kind = JetTranslation::Kind::Refused;
      r.error = "constraint " + (sig.size() > 5 ? t[sig[5]].text : std::string()) + " cannot be dropped";
      return r;
    }
    ddl = word(3) == "add";
  }
  if (word(0) == "create" && word(1) == "table") ddl = true;

  size_t first = 0;
  while (first < t.size() && (t[first].type == Tok::Space || IsPunct(t[first], "("))) ++first;
  r.isQuery = first < t.size() && IsIdent(t[first], "select");

  MoveTopToLimit(t);
  DropExcludedInValues(t);
  if (target == JetTarget::Postgres) {
    NullsAsSqlite(t);
    IndexNullsAsSqlite(t);
    NameDerivedTables(t);
  }

  if (r.isQuery && IsIdent(t[NextSig(t, 0)], "select")) {
    // The single table of "select ... from T [where/order/group ...]".
    int depth = 0;
    for (size_t k = 0; k < t.size(); ++k) {
      if (IsPunct(t[k], "(")) ++depth;
      else if (IsPunct(t[k], ")")) --depth;
      else if (depth == 0 && IsIdent(t[k], "from")) {
        size_t tbl = NextSig(t, k + 1);
        if (tbl < t.size() && (t[tbl].type == Tok::Ident || t[tbl].type == Tok::Bracket)) {
          size_t after = NextSig(t, tbl + 1);
          if (after >= t.size() || IsIdent(t[after], "where") || IsIdent(t[after], "order") ||
              IsIdent(t[after], "group") || IsIdent(t[after], "having") || IsIdent(t[after], "limit")) {
            std::string name = t[tbl].text;
            if (t[tbl].type == Tok::Bracket) name = name.substr(1, name.size() - 2);
            r.baseTable = name;
          }
        }
        break;
      }
    }
  }

  std::vector<size_t> match;
  size_t depth = 0;
  if (!PairParentheses(t, match, depth)) {
    r.kind = JetTranslation::Kind::Refused;
    r.error = "unbalanced parentheses";
    return r;
  }
  if (depth > kMaxNesting) {
    r.kind = JetTranslation::Kind::Refused;
    r.error = "parentheses nested too deeply";
    return r;
  }
  Emitter em(t, match, isTextColumn, ddl, target);
  r.sql = em.Emit(0, t.size());
  r.usesNow = em.UsesNow();
  return r;
}
