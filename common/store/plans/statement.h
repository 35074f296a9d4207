#pragma once
// A statement of SQLite text as the plans read it: its tokens, the conditions of its
// top level, and walks over its tokens.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fulltext::detail {

// ---- The statement as tokens (SQLite text: quoted texts are one token each).

enum class Kind { Str, Ident, Num, Punct };
struct Tok {
  Kind kind;
  size_t b, e;  // byte range in the statement
};

class Statement {
 public:
  explicit Statement(const std::string& s) : s_(s) { Lex(); }

  size_t size() const { return t_.size(); }
  std::string_view Text(size_t i) const { return std::string_view(s_).substr(t_[i].b, t_[i].e - t_[i].b); }
  Kind KindAt(size_t i) const { return t_[i].kind; }
  size_t Begin(size_t i) const { return t_[i].b; }
  size_t End(size_t i) const { return t_[i].e; }
  const std::string& Sql() const { return s_; }

  // An identifier (any case) or a sign, exactly.
  bool Is(size_t i, std::string_view word) const {
    if (i >= t_.size()) return false;
    const std::string_view text = Text(i);
    if (t_[i].kind == Kind::Punct) return text == word;
    if (t_[i].kind != Kind::Ident || text.size() != word.size()) return false;
    for (size_t k = 0; k < text.size(); ++k)
      if (std::tolower(static_cast<unsigned char>(text[k])) != word[k]) return false;
    return true;
  }
  std::string Lower(size_t i) const {
    std::string r(Text(i));
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
  }
  // The content of a quoted text token.
  std::string Literal(size_t i) const {
    const std::string_view q = Text(i);
    std::string out;
    for (size_t k = 1; k + 1 < q.size(); ++k) {
      out += q[k];
      if (q[k] == '\'' && q[k + 1] == '\'') ++k;
    }
    return out;
  }

 private:
  void Lex() {
    const std::string& s = s_;
    size_t i = 0;
    while (i < s.size()) {
      const unsigned char c = s[i];
      const size_t b = i;
      if (std::isspace(c)) {
        ++i;
        continue;
      }
      if (c == '\'') {
        for (++i; i < s.size(); ++i) {
          if (s[i] != '\'') continue;
          if (i + 1 < s.size() && s[i + 1] == '\'') {
            ++i;
            continue;
          }
          ++i;
          break;
        }
        t_.push_back({Kind::Str, b, std::min(i, s.size())});
      } else if (c == '"' || c == '`' || c == '[') {
        const char close = c == '[' ? ']' : static_cast<char>(c);
        i = s.find(close, i + 1);
        i = i == std::string::npos ? s.size() : i + 1;
        t_.push_back({Kind::Ident, b, i});
      } else if (std::isalpha(c) || c == '_' || c >= 0x80) {
        while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '$' ||
                                static_cast<unsigned char>(s[i]) >= 0x80))
          ++i;
        t_.push_back({Kind::Ident, b, i});
      } else if (std::isdigit(c)) {
        while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
        t_.push_back({Kind::Num, b, i});
      } else {
        static const char* const twos[] = {"<>", "<=", ">=", "!=", "||", "=="};
        i += 1;
        for (const char* two : twos)
          if (s.compare(b, 2, two) == 0) i = b + 2;
        t_.push_back({Kind::Punct, b, i});
      }
    }
  }

  const std::string& s_;
  std::vector<Tok> t_;
};

// A condition of the statement's top level (between "where"/"and" and "and"/the end).
struct Conjunct {
  size_t b, e;  // tokens
};

// The conditions joined by a top-level "and" from token `begin` to the end; none when
// a condition is empty, a bracket does not close, or (`refuseOr`) an "or" joins at
// the top level.
std::optional<std::vector<Conjunct>> SplitConjuncts(const Statement& st, size_t begin, bool refuseOr);

std::string TextOf(const Statement& st, const Conjunct& c);

// Whether the tokens from `k` on are `words` (signs and words), moving `k` past them.
bool Follows(const Statement& st, size_t& k, std::initializer_list<const char*> words);

// The first "from" at the level of the select that begins at `select`.
size_t FromOf(const Statement& st, size_t select, size_t end);

}  // namespace fulltext::detail
