#include "common/store/postgres/pg_kind_union.h"

#include <cctype>
#include <vector>

namespace pgplan {

namespace {

// A short list (the overview's blocks of ten) finds its rows within a few hundred
// items of the one walk in time order, fewer than the walks of the rarest kinds
// would read; a page (200 items as shipped) walks thousands of items of other kinds.
constexpr long long kFewestRows = 50;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool WordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The statement's words at the top level (outside quotes and brackets), with where
// each begins; a bracket or a quoted text stands as one piece "(" or "'".
struct Piece {
  std::string word;  // lower case; "(" for a bracketed part, "'" for a text
  size_t begin = 0, end = 0;
};

bool TopLevelPieces(const std::string& sql, std::vector<Piece>& pieces) {
  size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '\'') {
      size_t j = i + 1;
      for (;; ++j) {
        if (j >= sql.size()) return false;
        if (sql[j] == '\'') {
          if (j + 1 < sql.size() && sql[j + 1] == '\'') {
            ++j;
            continue;
          }
          break;
        }
      }
      pieces.push_back({"'", i, j + 1});
      i = j + 1;
    } else if (c == '(') {
      int depth = 0;
      size_t j = i;
      bool quoted = false;
      for (; j < sql.size(); ++j) {
        if (sql[j] == '\'') quoted = !quoted;
        if (quoted) continue;
        if (sql[j] == '(') ++depth;
        if (sql[j] == ')' && --depth == 0) break;
      }
      if (j >= sql.size()) return false;
      pieces.push_back({"(", i, j + 1});
      i = j + 1;
    } else if (c == ')' || c == '"' || c == ';') {
      return false;  // unbalanced, a quoted name, several statements: left alone
    } else if (WordChar(c) || c == '$') {
      size_t j = i + 1;
      while (j < sql.size() && (WordChar(sql[j]) || sql[j] == '.')) ++j;
      pieces.push_back({Lower(sql.substr(i, j - i)), i, j});
      i = j;
    } else {
      pieces.push_back({std::string(1, c), i, i + 1});
      ++i;
    }
  }
  return true;
}

size_t Find(const std::vector<Piece>& p, const std::string& word, size_t from = 0) {
  for (size_t k = from; k < p.size(); ++k)
    if (p[k].word == word) return k;
  return std::string::npos;
}

// The texts of "('a','b')" or false when it holds anything else.
bool TextList(const std::string& bracket, std::vector<std::string>& texts) {
  std::vector<Piece> inner;
  if (!TopLevelPieces(bracket.substr(1, bracket.size() - 2), inner) || inner.empty()) return false;
  for (size_t k = 0; k < inner.size(); ++k) {
    if (k % 2 == 0) {
      if (inner[k].word != "'") return false;
      texts.push_back(bracket.substr(1 + inner[k].begin, inner[k].end - inner[k].begin));
    } else if (inner[k].word != ",") {
      return false;
    }
  }
  return inner.size() % 2 == 1;
}

// The plain column names of a select list ("a, b,c"), or false.
bool PlainColumns(const std::vector<Piece>& p, size_t from, size_t to, std::vector<std::string>& names) {
  for (size_t k = from; k < to; ++k) {
    if ((k - from) % 2 == 0) {
      if (!WordChar(p[k].word[0]) || p[k].word.find('.') != std::string::npos) return false;
      names.push_back(p[k].word);
    } else if (p[k].word != ",") {
      return false;
    }
  }
  return to > from && (to - from) % 2 == 1;
}

}  // namespace

std::string PlanKindUnion(const std::string& sql) {
  std::vector<Piece> p;
  if (!TopLevelPieces(sql, p) || p.size() < 8 || p[0].word != "select") return "";
  for (const char* refused : {"distinct", "group", "having", "union", "or", "not"})
    if (Find(p, refused) != std::string::npos) return "";
  const size_t from = Find(p, "from"), where = Find(p, "where"), order = Find(p, "order"), limit = Find(p, "limit");
  if (from == std::string::npos || where != from + 2 || order == std::string::npos || limit == std::string::npos ||
      !(where < order && order < limit) || p[order + 1].word != "by")
    return "";
  std::vector<std::string> columns;
  if (!PlainColumns(p, 1, from, columns)) return "";
  // One table or view, then the conditions: the kind list is one of them.
  size_t kinds = std::string::npos;
  std::vector<std::string> texts;
  for (size_t k = where + 1; k + 2 < order; ++k)
    if (p[k].word == "newstype" && p[k + 1].word == "in" && p[k + 2].word == "(" &&
        (k == where + 1 || p[k - 1].word == "and") && (k + 3 == order || p[k + 3].word == "and")) {
      if (kinds != std::string::npos) return "";
      kinds = k;
    }
  if (kinds == std::string::npos) return "";
  const std::string list = sql.substr(p[kinds + 2].begin, p[kinds + 2].end - p[kinds + 2].begin);
  if (!TextList(list, texts) || texts.size() < 2) return "";
  // The order names selected columns, each with its direction and NULL place.
  for (size_t k = order + 2; k < limit; ++k) {
    const std::string& w = p[k].word;
    if (w == "," || w == "asc" || w == "desc" || w == "nulls" || w == "first" || w == "last") continue;
    bool selected = false;
    for (const auto& c : columns) selected = selected || c == w;
    if (!selected) return "";
  }
  // LIMIT n [OFFSET m], nothing after.
  size_t end = limit + 2;
  if (end > p.size() || !std::isdigit(static_cast<unsigned char>(p[limit + 1].word[0]))) return "";
  long long rows = std::stoll(p[limit + 1].word), skipped = 0;
  if (end < p.size()) {
    if (p[end].word != "offset" || end + 2 != p.size() || !std::isdigit(static_cast<unsigned char>(p[end + 1].word[0])))
      return "";
    skipped = std::stoll(p[end + 1].word);
  }
  if (rows + skipped < kFewestRows) return "";
  const std::string head = sql.substr(0, p[kinds].begin);
  const std::string tail = sql.substr(p[kinds + 2].end, p[limit].begin - p[kinds + 2].end);
  const std::string orderBy = sql.substr(p[order].begin, p[limit].begin - p[order].begin);
  std::string planned = "SELECT * FROM (";
  for (size_t t = 0; t < texts.size(); ++t) {
    planned += t ? " UNION ALL (" : "(";
    planned += head + "newstype=" + texts[t] + tail + "LIMIT " + std::to_string(rows + skipped) + ")";
  }
  planned += ") AS by_kind " + orderBy + "LIMIT " + std::to_string(rows);
  if (skipped) planned += " OFFSET " + std::to_string(skipped);
  return planned;
}

}  // namespace pgplan
