#include "common/store/jet_sql.h"

#include <cctype>
#include <vector>

#include "common/core/datetime.h"

namespace {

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

// Index of the ')' matching the '(' at open, or size.
size_t MatchingParen(const std::vector<Token>& t, size_t open) {
  int depth = 0;
  for (size_t i = open; i < t.size(); ++i) {
    if (IsPunct(t[i], "(")) ++depth;
    if (IsPunct(t[i], ")") && --depth == 0) return i;
  }
  return t.size();
}

// Jet's "select [distinct] top N ..." becomes "select [distinct] ... LIMIT N" at the
// end of that select, also for selects nested in parentheses.
void MoveTopToLimit(std::vector<Token>& t) {
  for (size_t i = 0; i < t.size(); ++i) {
    if (!IsIdent(t[i], "select")) continue;
    size_t j = NextSig(t, i + 1);
    if (j < t.size() && (IsIdent(t[j], "distinct") || IsIdent(t[j], "distinctrow"))) j = NextSig(t, j + 1);
    if (j >= t.size() || !IsIdent(t[j], "top")) continue;
    size_t n = NextSig(t, j + 1);
    if (n >= t.size() || t[n].type != Tok::Number) continue;
    std::string count = t[n].text;
    t.erase(t.begin() + j, t.begin() + n + 1);
    // Find where this select ends: the ')' closing the enclosing parenthesis, a
    // "union" at the same level, or the end of the statement.
    int depth = 0;
    size_t end = t.size();
    for (size_t k = i + 1; k < t.size(); ++k) {
      if (IsPunct(t[k], "(")) ++depth;
      else if (IsPunct(t[k], ")")) {
        if (depth == 0) {
          end = k;
          break;
        }
        --depth;
      } else if (depth == 0 && (IsIdent(t[k], "union") || IsPunct(t[k], ";"))) {
        end = k;
        break;
      }
    }
    std::vector<Token> limit = {{Tok::Space, " "}, {Tok::Ident, "LIMIT"}, {Tok::Space, " "}, {Tok::Number, count},
                                {Tok::Space, " "}};
    t.insert(t.begin() + end, limit.begin(), limit.end());
  }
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

class Emitter {
 public:
  Emitter(const std::vector<Token>& t, const std::function<bool(std::string_view)>& isText, bool ddl)
      : t_(t), isText_(isText), ddl_(ddl) {}

  std::string Emit(size_t b, size_t e) {
    std::string out;
    for (size_t i = b; i < e; ++i) i = EmitOne(i, e, out);
    return out;
  }

 private:
  // Splits the arguments of the call whose '(' is at open; returns the ')' index.
  size_t Args(size_t open, std::vector<std::string>& args) {
    size_t close = MatchingParen(t_, open);
    int depth = 0;
    size_t start = open + 1;
    for (size_t k = open + 1; k < close; ++k) {
      if (IsPunct(t_[k], "(")) ++depth;
      else if (IsPunct(t_[k], ")")) --depth;
      else if (depth == 0 && IsPunct(t_[k], ",")) {
        args.push_back(Trim(Emit(start, k)));
        start = k + 1;
      }
    }
    if (close > open + 1 || !args.empty()) args.push_back(Trim(Emit(start, close)));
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

  size_t EmitType(size_t i, size_t e, std::string& out) {
    std::string name = Lower(t_[i].text);
    size_t n = NextSig(t_, i + 1);
    bool hasLength = n < e && IsPunct(t_[n], "(");
    if (name == "counter" || name == "autoincrement" ||
        ((name == "int" || name == "integer" || name == "long") && n < e && IsIdent(t_[n], "identity"))) {
      size_t k = i + 1;
      if (n < e && IsIdent(t_[n], "identity")) {
        k = n + 1;
        size_t p = NextSig(t_, k);
        if (p < e && IsPunct(t_[p], "(")) k = MatchingParen(t_, p) + 1;
      } else if (hasLength) {
        k = MatchingParen(t_, n) + 1;
      }
      size_t p = NextSig(t_, k);
      if (p < e && IsIdent(t_[p], "primary")) {
        size_t q = NextSig(t_, p + 1);
        if (q < e && IsIdent(t_[q], "key")) k = q + 1;
      }
      out += "INTEGER PRIMARY KEY AUTOINCREMENT";
      return k - 1;
    }
    if (name == "nvarchar" || name == "varchar" || name == "char" || name == "nchar" ||
        (name == "text" && hasLength)) {
      size_t k = i;
      std::string type = t_[i].text;
      if (hasLength) {
        size_t close = MatchingParen(t_, n);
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

  size_t EmitOne(size_t i, size_t e, std::string& out) {
    const Token& tok = t_[i];
    switch (tok.type) {
      case Tok::Space:
      case Tok::String:
      case Tok::Number:
      case Tok::Bracket:
        out += tok.text;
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
        size_t close = MatchingParen(t_, n);
        k = close;
      }
      // now - N / now + N: whole (or fractional) days.
      size_t op = NextSig(t_, k + 1);
      if (op < e && (IsPunct(t_[op], "-") || IsPunct(t_[op], "+"))) {
        size_t num = NextSig(t_, op + 1);
        if (num < e && t_[num].type == Tok::Number) {
          out += "jet_now(" + std::string(t_[op].text == "-" ? "-" : "") + t_[num].text + ")";
          return num;
        }
      }
      out += "jet_now(0)";
      return k;
    }
    if (name == "date" && call) {
      size_t close = MatchingParen(t_, n);
      if (NextSig(t_, n + 1) == close) {
        out += "jet_today()";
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
      return MatchingParen(t_, n);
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
      if (start == "1") {
        out += "instr(" + s + "," + sub + ")";
      } else {
        std::string found = "instr(substr(" + s + ",(" + start + "))," + sub + ")";
        out += "(CASE WHEN " + found + ">0 THEN " + found + "+(" + start + ")-1 ELSE 0 END)";
      }
      return close;
    }
    if (name == "format") {
      size_t close = Args(n, a);
      if (a.size() == 2 && a[1].size() >= 2 && a[1].front() == '\'') {
        std::string fmt = a[1].substr(1, a[1].size() - 2);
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
        if (unit == "'d'" || unit == "'y'" || unit == "'w'") {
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
          out += "((CAST(strftime('%Y'," + to + ") AS INTEGER)-CAST(strftime('%Y'," + from +
                 ") AS INTEGER))*12+CAST(strftime('%m'," + to + ") AS INTEGER)-CAST(strftime('%m'," + from +
                 ") AS INTEGER))";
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
      out += "ifnull(" + (a.empty() ? std::string("NULL") : a[0]) + "," + (a.size() > 1 ? a[1] : "''") + ")";
      return close;
    }
    out += tok.text;
    return i;
  }

  const std::vector<Token>& t_;
  const std::function<bool(std::string_view)>& isText_;
  bool ddl_;
};

}  // namespace

bool NormaliseDateLiteral(std::string_view text, std::string& out) {
  DateTime t;
  if (!ParseDateTime(text, t)) return false;
  out = FormatDateTimeFull(t);
  return true;
}

JetTranslation TranslateJet(std::string_view jet, const std::function<bool(std::string_view)>& isTextColumn) {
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

  Emitter em(t, isTextColumn, ddl);
  r.sql = em.Emit(0, t.size());
  return r;
}
