#include "common/store/postgres/pg_category_day_counts.h"

#include <cctype>
#include <regex>
#include <string_view>
#include <vector>

namespace pgplan {
namespace {

constexpr std::string_view kFrom = "from clsnewstab_daycounts where ";

bool WordAt(std::string_view s, size_t at, std::string_view word) {
  if (at + word.size() > s.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(s[at + k])) != word[k]) return false;
  auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  return (at == 0 || !isName(s[at - 1])) && (at + word.size() == s.size() || !isName(s[at + word.size()]));
}

// The conditions of a where clause that ends at the first ")" outside brackets and
// texts: its top-level "and" conjuncts, or nothing where the text is not plain (an
// unclosed text, a top-level "or", no end).
std::vector<std::string_view> Conjuncts(std::string_view s, size_t begin) {
  std::vector<std::string_view> out;
  int depth = 0;
  size_t start = begin;
  for (size_t k = begin; k < s.size(); ++k) {
    const char c = s[k];
    if (c == '\'') {
      const size_t close = s.find('\'', k + 1);
      if (close == std::string_view::npos) return {};
      k = close;  // a doubled quote inside a text reopens it at the next step
    } else if (c == '"') {
      return {};
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth-- == 0) {
        out.push_back(s.substr(start, k - start));
        return out;
      }
    } else if (depth == 0 && WordAt(s, k, "or")) {
      return {};
    } else if (depth == 0 && WordAt(s, k, "and")) {
      out.push_back(s.substr(start, k - start));
      start = k + 3;
    }
  }
  return {};
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A condition of the kind alone: "newstype" compared with texts (=, <>, in, not in).
bool NamesOnlyTheKind(std::string_view c) {
  std::string rest;  // the condition with its texts emptied
  for (size_t k = 0; k < c.size(); ++k) {
    if (c[k] != '\'') {
      rest += c[k];
      continue;
    }
    const size_t close = c.find('\'', k + 1);
    if (close == std::string_view::npos) return false;
    rest += "''";
    k = close;
  }
  static const std::regex kind(R"(newstype\s*(=|<>|!=)\s*(''\s*)+|newstype\s+(not\s+)?in\s*\(\s*''(\s*''|\s*,\s*'')*\s*\))",
                               std::regex::icase);
  return std::regex_match(rest, kind);
}

}  // namespace

std::string ReadCategoryDayCountsPerKeyword(const std::string& sql) {
  const size_t from = sql.find(kFrom);
  if (from == std::string::npos || sql.find(kFrom, from + 1) != std::string::npos) return sql;
  const auto conjuncts = Conjuncts(sql, from + kFrom.size());
  if (conjuncts.empty()) return sql;
  // The kinds and the bounds of the whole days, as the day count writes them, name only
  // the kind, the day and values: they are tested on the key as well (and stay in the
  // statement).
  std::string days;
  for (std::string_view c : conjuncts) {
    c = Trimmed(c);
    if (NamesOnlyTheKind(c)) days += " AND " + std::string(c);
    for (std::string_view bound : {"itemday>=date_trunc('day',(", "itemday<date_trunc('day',("})
      if (c.substr(0, bound.size()) == bound) days += " AND " + std::string(c);
  }
  // The view's join, keystrings to clstab to newstab_daycounts on the keyword (citext
  // "="), with the counts of each keyword read apart (OFFSET 0 keeps the server from
  // merging that read into a join of the whole table).
  const std::string view =
      "from (SELECT clstab.cls, keystrings.keyword, clstab.clsid, kept.newstype, kept.itemday, kept.n FROM keystrings "
      "JOIN clstab ON keystrings.clsid = clstab.clsid CROSS JOIN LATERAL (SELECT newstab_daycounts.newstype, "
      "newstab_daycounts.itemday, newstab_daycounts.n FROM newstab_daycounts WHERE newstab_daycounts.keyword = "
      "keystrings.keyword" +
      days + " OFFSET 0) AS kept) AS clsnewstab_daycounts where ";
  return sql.substr(0, from) + view + sql.substr(from + kFrom.size());
}

}  // namespace pgplan
