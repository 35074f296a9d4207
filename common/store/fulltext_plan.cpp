#include "common/store/fulltext_plan.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "common/core/datetime.h"
#include "common/platform/clock.h"
#include "common/store/cjk_tokenizer.h"
#include "common/store/day_term_count.h"
#include "common/store/fulltext_schema.h"
#include "common/store/plan_checks.h"
#include "common/store/word_window.h"

namespace fulltext {

namespace {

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

// ---- Which items a statement reads.

struct Family {
  const char* table;  // the stored table
  const char* index;  // its full-text index
  std::vector<std::string> columns;
};
const Family kItems{"newstab", "newstab_fts", {"bt", "title", "nrzy", "source"}};
const Family kSubscriptionItems{"blogstab", "blogstab_fts", {"title", "source"}};

// The ids of the items written but not yet indexed (fulltext_schema.h): those listed,
// and those above the id up to which the index holds the items.
std::string PendingIds(const Family& family) {
  return "SELECT id FROM " + PendingTableOf(family.index) + " UNION ALL SELECT id FROM " + family.table +
         " WHERE id>(SELECT id FROM " + UptoTableOf(family.index) + ")";
}

// The candidates of an index look-up: the rows the index finds and every row not yet
// indexed (an item is in one or the other). The statement's own conditions then decide.
std::string Candidates(const Family& family, const std::string& expression) {
  const std::string index = family.index;
  return "SELECT rowid FROM " + index + " WHERE " + index + " MATCH " + expression + " UNION ALL " + PendingIds(family);
}

// The family of every table the statement reads, when each "from" names one table
// (or a sub-select) of one family and nothing is joined; else nullptr. Then "id" in
// its conditions is the row id of that family's table.
const Family* FamilyOf(const Statement& st) {
  const Family* family = nullptr;
  for (size_t i = 0; i < st.size(); ++i) {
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

// ---- Word conditions.

// instr(lower(lower(col)),lower(lower('word')))<>0 as the translation writes the
// programs' instr(1,LCase(col),LCase('word'),0)<>0 (on a server strpos(...)); any
// number of lower() on either side.
struct Condition {
  size_t b = 0, e = 0;  // tokens
  std::string column;
  std::string word;
  size_t wordB = 0, wordE = 0;  // tokens of the word as the statement lowers it
};

bool MatchCondition(const Statement& st, size_t i, Condition& out) {
  size_t k = i;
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

// A condition alone, or "( c or c ... )": what one index look-up serves.
struct Unit {
  size_t b = 0, e = 0;  // tokens
  std::vector<Condition> conditions;
};

std::vector<Unit> FindUnits(const Statement& st) {
  std::vector<Unit> units;
  for (size_t i = 0; i < st.size(); ++i) {
    if (st.Is(i, "(")) {
      Unit group{i, 0, {}};
      size_t k = i + 1;
      Condition c;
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

// The index expression for a unit: "{col col} : (terms)" per word, joined by OR; ""
// when a condition names a column the index does not hold or a word without terms.
std::string UnitExpression(const Unit& unit, const Family& family) {
  std::map<std::string, std::vector<std::string>> columnsOfWord;
  std::vector<std::string> order;
  for (const auto& c : unit.conditions) {
    if (std::find(family.columns.begin(), family.columns.end(), c.column) == family.columns.end()) return "";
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

// ---- What the file holds: kept for a minute per connection.

using Clock = std::chrono::steady_clock;
constexpr auto kFresh = std::chrono::seconds(60);
// An entry of the time index costs about this share of reading an item.
constexpr double kItemReadsPerEntry = 30;

struct Archive {
  double rows = 0;                 // items (by their ids)
  double firstDay = 0, lastDay = 0;  // oldest and newest dtime, in days
  Clock::time_point at;
};
struct WordCount {
  std::int64_t count = 0;  // exact when not above `bound`
  std::int64_t bound = 0;
  Clock::time_point at;
};

std::mutex g_mutex;
// By connection and file (a connection closed and another opened may share the address).
std::map<std::pair<sqlite3*, std::string>, Archive> g_archives;
std::map<std::tuple<sqlite3*, std::string, std::string>, WordCount> g_counts;

std::string FileOf(sqlite3* db, const char* table) {
  const char* file = sqlite3_db_filename(db, "main");
  return std::string(file ? file : "") + "|" + table;
}

bool Step(sqlite3* db, const std::string& sql, const std::string& text, std::int64_t number,
          std::vector<std::string>& row) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
  if (!text.empty()) sqlite3_bind_text(st, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  if (number) sqlite3_bind_int64(st, 2, number);
  const bool ok = sqlite3_step(st) == SQLITE_ROW;
  row.clear();
  for (int c = 0; ok && c < sqlite3_column_count(st); ++c) {
    const unsigned char* v = sqlite3_column_text(st, c);
    row.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
  }
  sqlite3_finalize(st);
  return ok;
}

double Days(const std::string& text) {
  DateTime t;
  return ParseDateTime(text, t) ? t.days : 0;
}

Archive ArchiveOf(sqlite3* db, const Family& family) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto key = std::make_pair(db, FileOf(db, family.table));
  auto it = g_archives.find(key);
  if (it != g_archives.end() && Clock::now() - it->second.at < kFresh) return it->second;
  Archive a;
  a.at = Clock::now();
  std::vector<std::string> row;
  const std::string table = family.table;
  if (Step(db, "SELECT (SELECT max(id) FROM " + table + ")-(SELECT min(id) FROM " + table + ")+1", "", 0, row)) a.rows = std::atof(row[0].c_str());
  // Each alone, so that SQLite reads them off the ends of the time index.
  if (&family == &kItems && Step(db, "SELECT min(dtime) FROM newstab", "", 0, row)) a.firstDay = Days(row[0]);
  if (&family == &kItems && Step(db, "SELECT max(dtime) FROM newstab", "", 0, row)) a.lastDay = Days(row[0]);
  g_archives[key] = a;
  return a;
}

// How many items the expression matches, counted up to `bound` (above it: bound + 1),
// with the items not yet indexed; -1 when the index cannot be asked (no index in this
// file).
std::int64_t CountUpTo(sqlite3* db, const Family& family, const std::string& expression, std::int64_t bound) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto key = std::make_tuple(db, FileOf(db, family.index), expression);
  auto it = g_counts.find(key);
  if (it != g_counts.end() && Clock::now() - it->second.at < kFresh &&
      (it->second.count <= it->second.bound || it->second.bound >= bound))
    return std::min(it->second.count, bound + 1);
  if (g_counts.size() > 2000) g_counts.clear();
  const std::string index = family.index;
  std::vector<std::string> row;
  if (!Step(db, "SELECT count(*) FROM (SELECT 1 FROM " + index + " WHERE " + index + " MATCH ?1 LIMIT ?2)",
            expression, bound + 1, row))
    return -1;
  std::int64_t count = std::atoll(row[0].c_str());
  // The items not yet indexed are candidates of every look-up.
  if (count <= bound &&
      Step(db, "SELECT count(*) FROM (" + PendingIds(family) + " LIMIT ?2)", "", bound + 1, row))
    count = std::min<std::int64_t>(count + std::atoll(row[0].c_str()), bound + 1);
  WordCount c{count, bound, Clock::now()};
  g_counts[key] = c;
  return c.count;
}

// ---- The rows the statement's other conditions leave to read.

// The dates the statement's dtime conditions allow, in days.
void DateRange(const Statement& st, double& from, double& to) {
  from = -std::numeric_limits<double>::infinity();
  to = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i + 2 < st.size(); ++i) {
    if (!st.Is(i, "dtime")) continue;
    const bool after = st.Is(i + 1, ">") || st.Is(i + 1, ">=");
    const bool before = st.Is(i + 1, "<") || st.Is(i + 1, "<=");
    if (!after && !before) continue;
    double day = 0;
    if (st.KindAt(i + 2) == Kind::Str) {
      DateTime t;
      if (!ParseDateTime(st.Literal(i + 2), t)) continue;
      day = t.days;
    } else if (st.Is(i + 2, "jet_now") && st.Is(i + 3, "(")) {
      size_t k = i + 4;
      const double sign = st.Is(k, "-") ? (++k, -1.0) : 1.0;
      if (k >= st.size() || st.KindAt(k) != Kind::Num) continue;
      day = Now().days + sign * std::atof(std::string(st.Text(k)).c_str());
    } else {
      continue;
    }
    if (after) from = std::max(from, day);
    if (before) to = std::min(to, day);
  }
}

// The "limit" of the select that the token `at` stands in; 0 for none.
double LimitAfter(const Statement& st, size_t at) {
  int depth = 0;
  for (size_t k = at; k < st.size(); ++k) {
    if (st.Is(k, "(")) ++depth;
    if (st.Is(k, ")") && depth-- == 0) break;
    if (depth == 0 && st.Is(k, "limit") && k + 1 < st.size() && st.KindAt(k + 1) == Kind::Num)
      return std::atof(std::string(st.Text(k + 1)).c_str());
  }
  return 0;
}

// The part of the archive the date range holds (1 without dates or times).
double RangeShare(const Archive& a, double from, double to) {
  if (a.lastDay <= a.firstDay) return 1;
  const double lo = std::max(from, a.firstDay), hi = std::min(to, a.lastDay);
  return std::clamp((hi - lo) / (a.lastDay - a.firstDay), 0.0, 1.0);
}

// Up to how many items holding the word the index is the cheaper way: below the
// items of the date range (which the time index would read one by one), and for a
// statement that stops after `limit` rows below what the walk in time order reads to
// find them (limit x items / matches).
std::int64_t IndexBound(const Archive& a, double share, double limit) {
  double bound = a.rows * share;
  if (limit > 0) bound = std::min(bound, std::sqrt(limit * a.rows));
  return std::max<std::int64_t>(1000, static_cast<std::int64_t>(bound));
}

// The kept-count queries of the one keyword or category a statement names
// (keyword='...', clsid=n, cls='...'): each the query up to its value, and the token of
// the statement's value. None for another family than the items.
struct NamedCount {
  const char* query;
  size_t value;
};
std::vector<NamedCount> NamedCounts(const Statement& st, const Family& family) {
  std::vector<NamedCount> counts;
  if (&family != &kItems) return counts;
  for (size_t i = 0; i + 2 < st.size(); ++i) {
    if (!st.Is(i + 1, "=") || (i > 0 && st.Is(i - 1, "."))) continue;
    const Kind value = st.KindAt(i + 2);
    if (st.Is(i, "keyword") && value == Kind::Str)
      counts.push_back({"SELECT sum(n) FROM newstab_counts WHERE keyword=", i + 2});
    else if (st.Is(i, "cls") && value == Kind::Str)
      counts.push_back({"SELECT sum(n) FROM clsnewstab_counts WHERE cls=", i + 2});
    else if (st.Is(i, "clsid") && value == Kind::Num)
      counts.push_back({"SELECT sum(n) FROM clsnewstab_counts WHERE clsid=", i + 2});
  }
  return counts;
}

// The items of the one keyword or category the statement names, from the kept counts:
// the rows its keyword index reads. Infinity when it names none.
double ItemsNamed(sqlite3* db, const Statement& st, const Family& family) {
  double named = std::numeric_limits<double>::infinity();
  for (const NamedCount& count : NamedCounts(st, family)) {
    std::vector<std::string> row;
    const std::string literal =
        st.KindAt(count.value) == Kind::Str ? st.Literal(count.value) : std::string(st.Text(count.value));
    if (Step(db, std::string(count.query) + "?1", literal, 0, row)) named = std::min(named, std::atof(row[0].c_str()));
  }
  return named;
}

std::string Quoted(const std::string& text) {
  char* q = sqlite3_mprintf("%Q", text.c_str());
  std::string r = q ? q : "''";
  sqlite3_free(q);
  return r;
}

// `candidatesOf`, when given, writes the select of a unit's candidate ids from its
// index expression (an SQL literal) in place of Candidates.
std::string PlanWords(sqlite3* db, const Statement& st, WordPlan plan,
                      const std::function<std::string(const std::string&)>& candidatesOf = {}) {
  const std::vector<Unit> units = FindUnits(st);
  if (units.empty()) return st.Sql();
  const Family* family = FamilyOf(st);
  if (!family) return st.Sql();
  double from = 0, to = 0;
  DateRange(st, from, to);
  const Archive archive = plan == WordPlan::ByFrequency ? ArchiveOf(db, *family) : Archive{};
  const double share = RangeShare(archive, from, to);
  const double named = plan == WordPlan::ByFrequency ? ItemsNamed(db, st, *family) * share : 0;
  std::string out;
  size_t copied = 0;
  for (const auto& unit : units) {
    const std::string expression = UnitExpression(unit, *family);
    const double limit = LimitAfter(st, unit.e);
    bool served = !expression.empty();
    if (served && plan == WordPlan::ByFrequency) {
      // A keyword's or category's items are read through the keyword index instead.
      const std::int64_t bound = std::min<double>(IndexBound(archive, share, limit), std::max(1000.0, named));
      const std::int64_t count = CountUpTo(db, *family, expression, bound);
      served = count >= 0 && count < bound;
    }
    if (!served) continue;
    const size_t b = st.Begin(unit.b), e = st.End(unit.e - 1);
    out += st.Sql().substr(copied, b - copied);
    const std::string candidates =
        candidatesOf ? candidatesOf(Quoted(expression)) : Candidates(*family, Quoted(expression));
    out += "(id IN (" + candidates + ") AND " + st.Sql().substr(b, e - b) + ")";
    copied = e;
  }
  return out + st.Sql().substr(copied);
}

// ---- Words on a server: the index of terms of postgres/pg_word_index.h.

// What a server holds, as the word plan asks it: kept for a minute per connection.
struct ServerMemory {
  std::map<std::string, Archive> archives;  // by table
  std::map<std::string, WordCount> counts;  // by table and terms
};
std::mutex g_serverMutex;
std::map<const ServerWords*, ServerMemory> g_servers;

// How many items a server reads in its own order for one it is led to by the index.
constexpr double kServerCandidateCost = 10;

const char* TermsOf(const Family& family) {
  return &family == &kItems ? "newsdesk_terms(bt, title, nrzy, source)" : "newsdesk_terms(title, source)";
}

double Number(const std::optional<std::vector<std::string>>& row, size_t column) {
  return row && row->size() > column ? std::atof((*row)[column].c_str()) : 0;
}

Archive ServerArchive(ServerWords& server, const Family& family) {
  std::lock_guard<std::mutex> lock(g_serverMutex);
  auto& archives = g_servers[&server].archives;
  auto it = archives.find(family.table);
  if (it != archives.end() && Clock::now() - it->second.at < kFresh) return it->second;
  Archive a;
  a.at = Clock::now();
  const std::string table = family.table;
  std::string sql = "SELECT (SELECT max(id) FROM " + table + ")-(SELECT min(id) FROM " + table + ")+1";
  if (&family == &kItems) sql += ", (SELECT min(dtime) FROM newstab), (SELECT max(dtime) FROM newstab)";
  const auto row = server.FirstRow(sql);
  a.rows = Number(row, 0);
  if (row && row->size() == 3) {
    a.firstDay = Days((*row)[1]);
    a.lastDay = Days((*row)[2]);
  }
  archives[family.table] = a;
  return a;
}

// How many items hold the terms, counted up to `bound` (above it: bound + 1); -1 when
// the server cannot tell.
std::int64_t ServerCountUpTo(ServerWords& server, const Family& family, const std::string& terms,
                             std::int64_t bound) {
  std::lock_guard<std::mutex> lock(g_serverMutex);
  auto& counts = g_servers[&server].counts;
  const std::string key = std::string(family.table) + "|" + terms;
  auto it = counts.find(key);
  if (it != counts.end() && Clock::now() - it->second.at < kFresh &&
      (it->second.count <= it->second.bound || it->second.bound >= bound))
    return std::min(it->second.count, bound + 1);
  if (counts.size() > 2000) counts.clear();
  const std::string lookUp =
      "SELECT 1 FROM " + std::string(family.table) + " WHERE " + TermsOf(family) + " @@ (" + terms + ")";
  // Counting a common word's items costs as much as reading them: where the server's
  // statistics of the terms put the word above the bound, it is not counted.
  const auto plan = server.FirstRow("EXPLAIN (FORMAT JSON) " + lookUp);
  const std::string rowsKey = "\"Plan Rows\": ";
  const size_t estimate = plan && !plan->empty() ? (*plan)[0].find(rowsKey) : std::string::npos;
  std::int64_t found = -1;
  if (estimate != std::string::npos && std::atof((*plan)[0].c_str() + estimate + rowsKey.size()) > bound) {
    found = bound + 1;
  } else {
    const auto row = server.FirstRow("SELECT count(*) FROM (" + lookUp + " LIMIT " + std::to_string(bound + 1) + ") AS c");
    if (!row || row->empty()) return -1;
    found = std::atoll((*row)[0].c_str());
  }
  WordCount c{found, bound, Clock::now()};
  counts[key] = c;
  return c.count;
}

// The items of the one keyword or category the statement names, from the kept counts
// (as ItemsNamed on a file); infinity when it names none.
double ServerItemsNamed(ServerWords& server, const Statement& st, const Family& family) {
  double named = std::numeric_limits<double>::infinity();
  // The statement's own value, as the statement writes it.
  for (const NamedCount& count : NamedCounts(st, family))
    if (const auto row = server.FirstRow(count.query + std::string(st.Text(count.value))))
      named = std::min(named, Number(row, 0));
  return named;
}

// The tsquery that the items holding any of the unit's words match; "" when a
// condition names a column the index does not hold or a word without terms.
std::string ServerUnitTerms(const Statement& st, const Unit& unit, const Family& family) {
  std::vector<std::string> words;
  for (const auto& c : unit.conditions) {
    if (std::find(family.columns.begin(), family.columns.end(), c.column) == family.columns.end()) return "";
    // Lower-casing turns no character into a sign, so the word as the statement
    // lowers it has terms where the word has.
    if (cjk::MatchExpression(c.word).empty()) return "";
    const std::string word =
        "newsdesk_word_terms(" + st.Sql().substr(st.Begin(c.wordB), st.End(c.wordE - 1) - st.Begin(c.wordB)) + ")";
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
  }
  std::string terms;
  for (const auto& w : words) terms += (terms.empty() ? "" : " || ") + w;
  return terms;
}

std::string PlanWordsOnServer(ServerWords& server, const Statement& st, WordPlan plan) {
  const std::vector<Unit> units = FindUnits(st);
  if (units.empty()) return st.Sql();
  const Family* family = FamilyOf(st);
  if (!family || !server.HasIndex(family->table)) return st.Sql();
  double from = 0, to = 0;
  DateRange(st, from, to);
  const Archive archive = plan == WordPlan::ByFrequency ? ServerArchive(server, *family) : Archive{};
  const double share = RangeShare(archive, from, to);
  const double named = plan == WordPlan::ByFrequency ? ServerItemsNamed(server, st, *family) * share : 0;
  std::string out;
  size_t copied = 0;
  for (const auto& unit : units) {
    const std::string terms = ServerUnitTerms(st, unit, *family);
    bool served = !terms.empty();
    if (served && plan == WordPlan::ByFrequency) {
      const double limit = LimitAfter(st, unit.e);
      // A server reads an item it is led to by the index several times slower than one
      // in its own order (a row found through the index, joined, then tested), so the
      // index leads only where it leaves a tenth of the items or fewer to read.
      const double serverRows = std::max(1000.0, archive.rows * share / kServerCandidateCost);
      const std::int64_t bound =
          std::min<double>({static_cast<double>(IndexBound(archive, share, limit)), std::max(1000.0, named), serverRows});
      const std::int64_t count = ServerCountUpTo(server, *family, terms, bound);
      served = count >= 0 && count < bound;
    }
    if (!served) continue;
    const size_t b = st.Begin(unit.b), e = st.End(unit.e - 1);
    out += st.Sql().substr(copied, b - copied);
    // The look-up runs once, before the statement (an array of ids): the server then
    // reads those items by their ids. Written as "id IN (look-up)" it was planned by
    // its estimate of the word's items, often ten times too many, and read the
    // category's items of the dates instead (75 ms against 3 for a rare word).
    out += "(id = ANY (ARRAY(SELECT id FROM " + std::string(family->table) + " WHERE " + TermsOf(*family) + " @@ (" +
           terms + "))) AND " + st.Sql().substr(b, e - b) + ")";
    copied = e;
  }
  return out + st.Sql().substr(copied);
}

// ---- Counts of the items.

// The opening "select count(1) [as x] from newstab|clsnewstab" of a count statement
// (count(*) too): where its parts stand.
struct CountHead {
  size_t countBegin;  // "count"
  size_t countEnd;    // its ")"
  size_t from;        // "from"
  size_t table;       // newstab or clsnewstab
  bool categorised;   // clsnewstab
  size_t next;        // the token after the table
};

std::optional<CountHead> ReadCountHead(const Statement& st) {
  size_t k = 0;
  if (!st.Is(k++, "select") || !st.Is(k++, "count") || !st.Is(k++, "(")) return std::nullopt;
  if (!st.Is(k, "*") && st.Text(k) != "1") return std::nullopt;
  CountHead head{};
  head.countBegin = k - 2;
  if (!st.Is(++k, ")")) return std::nullopt;
  head.countEnd = k++;
  if (st.Is(k, "as")) k += 2;
  head.from = k;
  if (!st.Is(k++, "from") || k >= st.size()) return std::nullopt;
  head.table = k++;
  head.categorised = st.Is(head.table, "clsnewstab");
  if (!head.categorised && !st.Is(head.table, "newstab")) return std::nullopt;
  head.next = k;
  return head;
}

// ---- Whole-archive counts.

std::string PlanCount(const Statement& st) {
  // select count(1) [as x] from newstab|clsnewstab [where ...]
  const auto head = ReadCountHead(st);
  if (!head) return "";
  const size_t countBegin = head->countBegin, countEnd = head->countEnd, table = head->table;
  const bool items = !head->categorised, categorised = head->categorised;
  size_t k = head->next;
  if (k < st.size() && !st.Is(k++, "where")) return "";
  for (; k < st.size(); ++k) {
    const Kind kind = st.KindAt(k);
    if (kind == Kind::Str || kind == Kind::Num) continue;
    if (kind == Kind::Punct) {
      if (st.Is(k, "=") || st.Is(k, "<>") || st.Is(k, "(") || st.Is(k, ")") || st.Is(k, ",") || st.Is(k, "!="))
        continue;
      return "";
    }
    static const char* const words[] = {"keyword", "newstype", "and", "or", "not", "in", "is", "null"};
    bool known = std::any_of(std::begin(words), std::end(words), [&](const char* w) { return st.Is(k, w); });
    known = known || (categorised && (st.Is(k, "cls") || st.Is(k, "clsid")));
    if (!known) return "";
  }
  const std::string& s = st.Sql();
  return s.substr(0, st.Begin(countBegin)) + "coalesce(sum(n),0)" +
         s.substr(st.End(countEnd), st.Begin(table) - st.End(countEnd)) +
         (items ? "newstab_counts" : "clsnewstab_counts") + s.substr(st.End(table));
}

// A whole-archive count on a file: the kept counts hold the items the index holds
// (fulltext_schema.h); the items not yet taken in are counted by the statement's own
// conditions (the two sets are disjoint).
std::string PlanFileCount(const Statement& st) {
  if (PlanCount(st).empty()) return "";
  const auto head = ReadCountHead(st);
  const bool categorised = head->categorised;
  const std::string& s = st.Sql();
  const bool where = head->next < st.size();
  const std::string conditions = where ? " AND (" + s.substr(st.Begin(head->next + 1)) + ")" : "";
  return "select (select coalesce(sum(n),0) from " + std::string(categorised ? "clsnewstab_counts" : "newstab_counts") +
         s.substr(st.End(head->table)) + ")+(SELECT count(1) FROM " + std::string(st.Text(head->table)) +
         " WHERE id IN (" + PendingIds(kItems) + ")" + conditions + ")" +
         s.substr(st.End(head->countEnd), st.Begin(head->from) - st.End(head->countEnd));
}

// ---- Counts of words, read from the index alone.

// The rows of one query of the checks (all columns as text; NULL as nullopt).
using Row = CheckRow;
std::vector<Row> Rows(sqlite3* db, const std::string& sql) { return CheckedRows(db, sql); }

std::int64_t Integer(sqlite3* db, const std::string& sql) {
  const auto rows = Rows(db, sql);
  return rows.size() == 1 && rows[0].size() == 1 && rows[0][0] ? std::atoll(rows[0][0]->c_str()) : -1;
}

// A condition of the statement's top level (between "where"/"and" and "and"/the end).
struct Conjunct {
  size_t b, e;  // tokens
};

// The conditions joined by a top-level "and" from token `begin` to the end; none when
// a condition is empty, a bracket does not close, or (`refuseOr`) an "or" joins at
// the top level.
std::optional<std::vector<Conjunct>> SplitConjuncts(const Statement& st, size_t begin, bool refuseOr) {
  std::vector<Conjunct> conjuncts;
  int depth = 0;
  for (size_t k = begin; k <= st.size(); ++k) {
    if (k == st.size() || (depth == 0 && st.Is(k, "and"))) {
      if (k == begin) return std::nullopt;
      conjuncts.push_back({begin, k});
      begin = k + 1;
      continue;
    }
    if (refuseOr && depth == 0 && st.Is(k, "or")) return std::nullopt;
    if (st.Is(k, "(")) ++depth;
    if (st.Is(k, ")") && --depth < 0) return std::nullopt;
  }
  return conjuncts;
}

std::string TextOf(const Statement& st, const Conjunct& c) {
  return st.Sql().substr(st.Begin(c.b), st.End(c.e - 1) - st.Begin(c.b));
}

// dtime compared with a text or with now() give or take days: true of every item
// between two that it is true of.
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

// Conditions of the kind alone (newstype compared with texts).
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
  return kind;
}

// Where every item of the archive meets the date conditions: the oldest and the newest
// dated item do, and no item is without a date.
bool DatesHoldAll(sqlite3* db, const std::string& dates) {
  if (dates.empty()) return true;
  const std::string ends[] = {"", " desc"};
  for (const auto& end : ends)
    if (Integer(db, "SELECT count(1) FROM (SELECT dtime FROM newstab WHERE dtime IS NOT NULL ORDER BY dtime" + end +
                        " LIMIT 1) WHERE " + dates) != 1)
      return false;
  return Integer(db, "SELECT count(1) FROM newstab WHERE dtime IS NULL") == 0;
}

// Where the categories join every item's keyword exactly once, as clsnewstab joins them
// (no item of a keyword that is gone, no keyword listed twice).
bool CategoriesJoinEachOnce(sqlite3* db, const std::string& kinds) {
  return Integer(db, "SELECT count(1) FROM newstab_counts c WHERE c.n>0 AND (" + kinds +
                         ") AND (SELECT count(1) FROM keystrings INNER JOIN clstab ON keystrings.clsid = "
                         "clstab.clsid WHERE keystrings.keyword = c.keyword) <> 1") == 0;
}

// The index expression of the kinds the conditions leave (the items holding one of the
// kinds named, or none of them), when the index tells those kinds from the others for
// every kind the archive holds: "" for every kind, nullopt when it cannot.
std::optional<std::string> KindExpression(sqlite3* db, const std::string& kinds) {
  struct KindCount {
    std::optional<std::string> kind;
    bool in = false;
    double n = 0;
  };
  std::vector<KindCount> all;
  double in = 0, out = 0;
  for (const auto& row : Rows(db, "SELECT newstype, coalesce((" + kinds +
                                      "),0), sum(n) FROM newstab_counts WHERE n>0 GROUP BY newstype")) {
    if (row.size() != 3 || !row[1] || !row[2]) return std::nullopt;
    all.push_back({row[0], *row[1] != "0", std::atof(row[2]->c_str())});
    (all.back().in ? in : out) += all.back().n;
  }
  if (out == 0) return "";
  if (in == 0) return std::nullopt;
  // The index tells the kinds named (all of them whole terms) from the others: the
  // items it counts are those of a kind holding a named one, or (`exclude`) holding
  // none. Exact when, for every kind held, that is whether the conditions leave it.
  auto exact = [&](bool exclude) {
    for (const auto& named : all)
      if (named.in != exclude && (!named.kind || !cjk::IsWholeTerm(*named.kind))) return false;
    for (const auto& k : all) {
      bool holds = false;
      for (const auto& named : all)
        if (named.in != exclude && k.kind && k.kind->find(*named.kind) != std::string::npos) holds = true;
      const bool counted = exclude ? !holds : holds;
      if (counted != k.in) return false;
    }
    return true;
  };
  // The shorter list of items is read.
  bool exclude = out < in;
  if (!exact(exclude)) exclude = !exclude;
  if (!exact(exclude)) return std::nullopt;
  std::string terms;
  for (const auto& k : all)
    if (k.in != exclude) terms += (terms.empty() ? "\"" : " OR \"") + *k.kind + "\"";
  return std::string(exclude ? " NOT " : " AND ") + "({newstype} : (" + terms + "))";
}

// ---- Counts of a date window, by the items' days.
//
// The index holds each item's day as a term ("d20261210", "dx" where the stored dtime
// does not begin with a real date). A dtime text that begins with day D compares with
// a bound that begins with another day as D compares with that day, so every item of a
// day strictly between the bounds' days meets them all: those days are counted from
// the index alone. The items of the bounds' own days are tested against the statement's
// date conditions in the time index, without reading them: an item's day term is
// "dD" exactly when its dtime is a text beginning with D, and such texts lie between
// D and the next day's D+1 (a number sorts before every text, a blob after), so the
// range [D, D+1) of the time index holding substr(dtime,1,10)=D are that day's items;
// the index gives which of them hold the words and the kinds. The "dx" items (few or
// none) are read and tested.

// dtime compared with jet_now(), or with a text that begins with a real date.
bool BeginsWithDay(const Statement& st, const Conjunct& c) {
  const size_t value = c.b + 2;
  if (st.KindAt(value) != Kind::Str) return true;  // jet_now(n): a full date-time
  const std::string day = st.Literal(value).substr(0, 10);
  DateTime t;
  return ParseDateTime(day, t) && FormatDate(t) == day;
}

// The day of the oldest (or newest) item whose dtime begins with a real date.
std::string ArchiveEnd(bool newest) {
  return std::string("(select substr(dtime,1,10) from newstab where typeof(dtime)='text' and "
                     "date(substr(dtime,1,10),'+0 days')=substr(dtime,1,10) order by dtime") +
         (newest ? " desc" : "") + " limit 1)";
}

std::string DayCount(const Statement& st, const std::vector<Conjunct>& bounds, const std::string& match,
                     const std::string& dates, bool rare) {
  // The whole days lie after `after` and before `before` (texts "yyyy-mm-dd").
  std::string after = "date(" + ArchiveEnd(false) + ",'-1 day')", before = "date(" + ArchiveEnd(true) + ",'+1 day')";
  std::string boundTerms;  // the index terms of the bounds' days, as SQL
  std::string boundDays;   // the bounds' days, one row each ("union" leaves each day once)
  std::string from = "b.day", to = "date(b.day,'+1 day')";  // what of such a day the bounds leave
  std::string inRange;
  bool lower = false, upper = false;
  for (const auto& b : bounds) {
    const std::string value = "(" + TextOf(st, {b.b + 2, b.e}) + ")";
    const std::string day = "substr(" + value + ",1,10)";
    const bool isLower = st.Is(b.b + 1, ">") || st.Is(b.b + 1, ">=");
    (isLower ? after : before) += "," + day;
    (isLower ? lower : upper) = true;
    (isLower ? from : to) += "," + value;
    // The statement's own condition, tested on each entry of the range ("+": not a
    // bound of the range, which is the day's).
    inRange += " and +newstab.dtime" + st.Sql().substr(st.End(b.b), st.End(b.e - 1) - st.End(b.b));
    boundTerms += "||' OR \"d'||replace(" + day + ",'-','')||'\"'";
    boundDays += (boundDays.empty() ? "select " : " union select ") + day + " as day";
  }
  // (Of one value, max() and min() would be the aggregates.)
  if (lower) after = "max(" + after + ")", from = "max(" + from + ")";
  if (upper) before = "min(" + before + ")", to = "min(" + to + ")";
  const std::string wholeDays =
      "(with recursive d(x) as (select date(" + after + ",'+1 day') union all select date(x,'+1 day') from d where x<" +
      before + ") select coalesce(group_concat('\"d'||replace(x,'-','')||'\"',' OR '),'\"dnone\"') from d where x<" +
      before + ")";
  const std::string ofDays = Quoted("(" + match + ") AND {itemday} : (");
  // The bounds' days: of each, the range of the time index that the bounds leave (the
  // days outside them leave none); the items holding the words and kinds from the index.
  // (max() and min() of texts compare as dtime does; the range takes in its ends, the
  // statement's own conditions decide, tested last: most entries fail the words.)
  const std::string ofBoundDays =
      "(select count(1) from (" + boundDays + ") b cross join newstab where newstab.dtime>=" + from +
      " and newstab.dtime<=" + to + " and +newstab.id IN (select rowid from newstab_fts where newstab_fts MATCH (" + ofDays + "||'\"dnone\"'" +
      boundTerms + "||')')) and substr(newstab.dtime,1,10)=b.day" + inRange + ")";
  const std::string ofWholeDays =
      "select count(1) from newstab_fts where newstab_fts MATCH (" + ofDays + "||" + wholeDays + "||')'))";
  // Words held by few items: their items of the bounds' days are fewer than the day's
  // entries, and are read instead.
  if (rare)
    return ofWholeDays + "+(select count(1) from newstab where id IN (select rowid from newstab_fts where newstab_fts "
                         "MATCH (" + ofDays + "||'\"dx\"'" + boundTerms + "||')')) and " + dates;
  return ofWholeDays + "+" + ofBoundDays +
         "+(select count(1) from newstab where id IN (select rowid from newstab_fts where newstab_fts MATCH (" + ofDays +
         "||'\"dx\")')) and " + dates;
}

// "select count(1) as tot from newstab|clsnewstab where ..." whose conditions are word
// conditions that the index decides alone (IsWholeTerm), conditions of the kind, and
// dates that every item meets: the number of index entries that hold the words and the
// kinds, without reading an item.
std::string PlanWordCount(sqlite3* db, const Statement& st) {
  const auto head = ReadCountHead(st);
  if (!head || !st.Is(head->next, "where")) return "";
  const size_t countEnd = head->countEnd, from = head->from;
  const bool categorised = head->categorised;
  const auto split = SplitConjuncts(st, head->next + 1, false);
  if (!split) return "";
  const std::vector<Conjunct>& conjuncts = *split;
  const std::vector<Unit> units = FindUnits(st);
  std::string words, dates, kinds;
  std::vector<Conjunct> bounds;
  std::vector<std::string> unitExpressions;
  for (const auto& c : conjuncts) {
    auto unit = std::find_if(units.begin(), units.end(), [&](const Unit& u) { return u.b == c.b && u.e == c.e; });
    if (unit != units.end()) {
      for (const auto& w : unit->conditions)
        if (!cjk::IsWholeTerm(w.word)) return "";
      const std::string expression = UnitExpression(*unit, kItems);
      if (expression.empty()) return "";
      unitExpressions.push_back(expression);
      words += (words.empty() ? "(" : " AND (") + expression + ")";
    } else if (IsDateBound(st, c)) {
      dates += (dates.empty() ? "" : " AND ") + TextOf(st, c);
      bounds.push_back(c);
    } else if (IsKindCondition(st, c)) {
      kinds += (kinds.empty() ? "(" : " AND (") + TextOf(st, c) + ")";
    } else {
      return "";
    }
  }
  if (words.empty()) return "";
  if (kinds.empty()) kinds = "1";
  if (categorised && !CategoriesJoinEachOnce(db, kinds)) return "";
  const auto kindExpression = KindExpression(db, kinds);
  if (!kindExpression) return "";
  // An index built before it held the kind (until the upgrade builds it again) would
  // fail only when read: the statement keeps its plan.
  if (!kindExpression->empty() &&
      Integer(db, "SELECT count(1) FROM sqlite_master WHERE name='newstab_fts' AND sql LIKE '%newstype%'") != 1)
    return "";
  const std::string match = "(" + words + ")" + *kindExpression;
  // The index counts the items it holds; those not yet indexed are counted by the
  // statement's own conditions.
  const std::string pending = "(SELECT count(1) FROM " + std::string(st.Text(head->table)) +
                              " WHERE id IN (" + PendingIds(kItems) + ") AND (" +
                              st.Sql().substr(st.Begin(head->next + 1)) + "))";
  const std::string alias = st.Sql().substr(st.Begin(countEnd + 1), st.Begin(from) - st.Begin(countEnd + 1));
  if (DatesHoldAll(db, dates))
    return "select (select count(1) from newstab_fts where newstab_fts MATCH " + Quoted(match) + ")+" + pending + alias;
  // Dates that leave items out: counted by the items' days.
  if (Integer(db, "SELECT count(1) FROM sqlite_master WHERE name='newstab_fts' AND sql LIKE '%itemday%'") != 1)
    return "";
  for (const auto& b : bounds)
    if (!BeginsWithDay(st, b)) return "";
  // Rare: held by fewer than one item in kItemReadsPerEntry (an item read costs about
  // as much as that many entries of the time index).
  const double items = ArchiveOf(db, kItems).rows;
  const auto few = static_cast<std::int64_t>(items / kItemReadsPerEntry);
  const std::int64_t holding = CountUpTo(db, kItems, match, few);
  const bool rare = holding >= 0 && holding < few;
  std::vector<std::string> boundTexts;
  for (const auto& b : bounds) boundTexts.push_back(TextOf(st, b));
  const std::string byDayTerms = DayTermCount(db, {unitExpressions, boundTexts, dates, match, kinds, rare});
  if (!byDayTerms.empty()) return "select (" + byDayTerms + ")+" + pending + alias;
  return "select (" + DayCount(st, bounds, match, dates, rare) + ")+" + pending + alias;
}

// ---- The last pages of a list.
//
// A later page of a list is the last r rows of the first n in time order, newest first:
//   select C from (select C from (select C from T where W order by dtime desc,id desc
//   limit n) order by dtime,id limit r) order by dtime desc,id desc
// which reads and sorts all n rows. (dtime, id) orders the rows wholly, so those are the
// rows at places min(n, count)-r+1 ... min(n, count) of that order: the walk in time
// order skips the rows before them on the index alone and reads r rows.

// The token after the bracket that opens at `open`; 0 when it does not close.
size_t AfterBracket(const Statement& st, size_t open) {
  int depth = 0;
  for (size_t k = open; k < st.size(); ++k) {
    if (st.Is(k, "(")) ++depth;
    if (st.Is(k, ")") && --depth == 0) return k + 1;
  }
  return 0;
}

// Whether the tokens from `k` on are `words` (signs and words), moving `k` past them.
bool Follows(const Statement& st, size_t& k, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (!st.Is(k++, w)) return false;
  return true;
}

// The first "from" at the level of the select that begins at `select`.
size_t FromOf(const Statement& st, size_t select, size_t end) {
  int depth = 0;
  for (size_t k = select + 1; k < end; ++k) {
    if (st.Is(k, "(")) ++depth;
    if (st.Is(k, ")")) --depth;
    if (depth == 0 && st.Is(k, "from")) return k;
  }
  return 0;
}

// The parts of a later page's statement that PlanLastPage read: the select list, the
// table, its conditions ("" for none), and the r of n.
struct LastPage {
  std::string columns, table, where, r, n;
};

std::string PlanLastPage(const Statement& st, LastPage* parts = nullptr) {
  const size_t end = st.size();
  auto text = [&](size_t b, size_t e) { return b < e ? st.Sql().substr(st.Begin(b), st.End(e - 1) - st.Begin(b)) : ""; };
  // The outer select and the rows it orders.
  if (!st.Is(0, "select")) return "";
  const size_t from1 = FromOf(st, 0, end);
  if (!from1 || !st.Is(from1 + 1, "(") || !st.Is(from1 + 2, "select")) return "";
  size_t k = AfterBracket(st, from1 + 1);
  if (!k || !Follows(st, k, {"order", "by", "dtime", "desc", ",", "id", "desc"}) || k != end) return "";
  // The r oldest of them.
  const size_t close1 = AfterBracket(st, from1 + 1) - 1, select2 = from1 + 2;
  const size_t from2 = FromOf(st, select2, close1);
  if (!from2 || !st.Is(from2 + 1, "(") || !st.Is(from2 + 2, "select")) return "";
  k = AfterBracket(st, from2 + 1);
  if (!k || !Follows(st, k, {"order", "by", "dtime", ",", "id", "limit"}) || st.KindAt(k) != Kind::Num ||
      k + 1 != close1)
    return "";
  const std::string r(st.Text(k));
  // The first n, newest first.
  const size_t close2 = AfterBracket(st, from2 + 1) - 1, select3 = from2 + 2;
  const size_t from3 = FromOf(st, select3, close2);
  if (!from3 || st.KindAt(from3 + 1) != Kind::Ident) return "";
  size_t order = 0;
  for (size_t i = from3 + 2, depth = 0; i < close2; ++i) {
    if (st.Is(i, "(")) ++depth;
    if (st.Is(i, ")")) --depth;
    if (depth == 0 && st.Is(i, "order")) order = i;
  }
  if (!order || (order != from3 + 2 && !st.Is(from3 + 2, "where"))) return "";
  k = order;
  if (!Follows(st, k, {"order", "by", "dtime", "desc", ",", "id", "desc", "limit"}) || st.KindAt(k) != Kind::Num ||
      k + 1 != close2)
    return "";
  const std::string n(st.Text(k));
  // The same columns at every level, and r of n.
  const std::string columns = text(select3 + 1, from3);
  if (text(1, from1) != columns || text(select2 + 1, from2) != columns) return "";
  if (std::atof(r.c_str()) < 1 || std::atof(r.c_str()) > std::atof(n.c_str())) return "";
  const std::string rows = text(from3 + 1, order);  // "T where W"
  if (parts) *parts = {columns, std::string(st.Text(from3 + 1)), order > from3 + 3 ? text(from3 + 3, order) : "", r, n};
  return "select " + columns + " from " + rows + " order by dtime desc,id desc limit " + r + " offset (select min(" + n +
         ",count(1))-" + r + " from " + rows + ")";
}

// Whether a condition names nothing but what the day counts keep: the keyword, the
// kind and (clsnewstab) the category, with values, comparisons and logic.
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

// ---- Counts of a date window, on the file.
//
// newstab_daycounts keeps the items per keyword, kind and day (fulltext_schema.h). A
// dtime that begins with day D compares with a bound that begins with another day as
// D compares with that day, so every item of a day strictly between the bounds' days
// meets them all: those days are summed from the kept counts. The items of the bounds'
// own days are read through the time index, and those whose dtime is no real day
// ("dx" in the full-text index) and those the kept counts have not taken in yet (the
// pending items) one by one; all are tested against the statement's own conditions. Below a few thousand items in the window, counting them is cheaper.
constexpr double kDayCountsFrom = 20000;

std::string PlanFileDayCount(sqlite3* db, const Statement& st, WordPlan plan, bool* restsOnRows) {
  const auto head = ReadCountHead(st);
  if (!head || !st.Is(head->next, "where")) return "";
  const size_t countEnd = head->countEnd, from = head->from;
  const bool categorised = head->categorised;
  const size_t where = head->next + 1;
  const auto split = SplitConjuncts(st, where, true);
  if (!split) return "";
  std::vector<std::string> lower, upper;  // the days of the bounds, as SQL
  std::string others;
  for (const auto& c : *split) {
    if (IsDateBound(st, c)) {
      if (!BeginsWithDay(st, c)) return "";
      const bool isLower = st.Is(c.b + 1, ">") || st.Is(c.b + 1, ">=");
      (isLower ? lower : upper).push_back("substr((" + TextOf(st, {c.b + 2, c.e}) + "),1,10)");
      continue;
    }
    if (!NamesOnlyKeptColumns(st, c, categorised)) return "";
    others += TextOf(st, c) + " and ";
  }
  if (lower.empty() && upper.empty()) return "";
  if (Integer(db, "SELECT count(1) FROM sqlite_master WHERE name='newstab_daycounts'") != 1 ||
      Integer(db, "SELECT count(1) FROM sqlite_master WHERE name='newstab_fts' AND sql LIKE '%itemday%'") != 1)
    return "";
  if (plan == WordPlan::ByFrequency) {
    double first = 0, last = 0;
    DateRange(st, first, last);
    const Archive archive = ArchiveOf(db, kItems);
    if (archive.rows * RangeShare(archive, first, last) < kDayCountsFrom) {
      if (restsOnRows) *restsOnRows = true;  // chosen again as the archive grows
      return "";
    }
  }
  // max()/min() of one argument would be the aggregate.
  auto of = [](const char* f, const std::vector<std::string>& days) {
    if (days.size() == 1) return days[0];
    std::string all;
    for (const auto& d : days) all += (all.empty() ? "" : ",") + d;
    return std::string(f) + "(" + all + ")";
  };
  const std::string after = lower.empty() ? "" : of("max", lower), before = upper.empty() ? "" : of("min", upper);
  // The cut days, as ranges of dtime text: all that begins with a bound's day (and
  // texts that are no real day between). The upper one begins after the lower one.
  std::vector<std::string> cut;
  if (!after.empty()) cut.push_back("dtime>=" + after + " and dtime<date(" + after + ",'+1 day')");
  if (!before.empty())
    cut.push_back("dtime>=" + (after.empty() ? before : "max(" + before + ",date(" + after + ",'+1 day'))") +
                  " and dtime<date(" + before + ",'+1 day')");
  const std::string table(st.Text(head->table));
  const std::string conditions = st.Sql().substr(st.Begin(where));
  std::string whole = "(select coalesce(sum(n),0) from " +
                      std::string(categorised ? "clsnewstab_daycounts" : "newstab_daycounts") + " where " + others;
  whole += after.empty() ? "" : "itemday>" + after;
  whole += before.empty() ? "" : std::string(after.empty() ? "" : " and ") + "itemday<" + before;
  whole += ")";
  std::string sum = whole, inCut;
  for (const auto& range : cut) {
    sum += "+(select count(1) from " + table + " where (" + conditions + ") and " + range + ")";
    inCut += (inCut.empty() ? "coalesce(" : " or coalesce(") + ("(" + range + "),0)");
  }
  // The items whose dtime is no real day, found by the index's term, and the items not
  // yet in the index and the kept counts (those of the whole days among them too).
  sum += "+(select count(1) from " + table +
         " where id IN (select rowid from newstab_fts where newstab_fts MATCH '{itemday} : \"dx\"'"
         " UNION ALL " + PendingIds(kItems) + ") and (" + conditions + ") and not (" + inCut + "))";
  return "select (" + sum + ")" + st.Sql().substr(st.Begin(countEnd + 1), st.Begin(from) - st.Begin(countEnd + 1));
}

// ---- Counts of a date window, on a server.

// A value that names no column: texts, numbers, the statement's parameters and casts
// to a timestamp or an interval (the clock give or take days, as the translation
// writes it for a server: ($1::timestamp(0)-15*interval '1 day')).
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

std::string PlanDayCount(const Statement& st) {
  // select count(1) [as x] from newstab|clsnewstab where c and c ...
  const auto head = ReadCountHead(st);
  if (!head || !st.Is(head->next, "where")) return "";
  const size_t countBegin = head->countBegin, countEnd = head->countEnd, from = head->from, table = head->table;
  const bool items = !head->categorised, categorised = head->categorised;
  const size_t where = head->next + 1;
  const auto split = SplitConjuncts(st, where, true);
  if (!split) return "";
  const std::vector<Conjunct>& conjuncts = *split;
  // The days wholly inside every bound of dtime, written for the day of a count row
  // and for an item's dtime; the other conditions name only what a count row holds.
  std::string wholeDays, itemInWholeDays, others;
  for (const auto& c : conjuncts) {
    const size_t op = c.b + 1;
    const bool lower = st.Is(op, ">") || st.Is(op, ">=");
    if (st.Is(c.b, "dtime") && (lower || st.Is(op, "<") || st.Is(op, "<=")) && NamesNoColumn(st, op + 1, c.e)) {
      const std::string day = "date_trunc('day',(" + TextOf(st, {op + 1, c.e}) + ")::timestamp)";
      const std::string bound = lower ? ">=" + day + "+interval '1 day'" : "<" + day;
      wholeDays += (wholeDays.empty() ? "" : " and ") + ("itemday" + bound);
      itemInWholeDays += (itemInWholeDays.empty() ? "" : " and ") + ("dtime" + bound);
      continue;
    }
    if (!NamesOnlyKeptColumns(st, c, categorised)) return "";
    others += TextOf(st, c) + " and ";
  }
  if (wholeDays.empty()) return "";
  const std::string& s = st.Sql();
  const std::string conditions = s.substr(st.Begin(where));
  return s.substr(0, st.Begin(countBegin)) + "(select coalesce(sum(n),0) from " +
         (items ? "newstab_daycounts" : "clsnewstab_daycounts") + " where " + others + wholeDays + ")+(select " +
         s.substr(st.Begin(countBegin), st.End(countEnd) - st.Begin(countBegin)) + " from " +
         std::string(st.Text(table)) + " where (" + conditions + ") and not (" + itemInWholeDays + "))" +
         s.substr(st.End(countEnd), st.Begin(from) - st.End(countEnd));
}

// ---- The newest items of a category holding common words.
//
// "select <columns> from clsnewstab where clsid=C and <kinds> and <dates> and <words>
// order by dtime desc[,id desc] limit N" (an overview's block): SQLite reads it per
// keyword of the category and kind, newest first, reading each item to test the
// words until it has N newer than the rest: each of those walks reads items. Where the
// category's items and the words are common, walking the time index once, newest
// first, reads fewer: the index tells the kind and the keyword of each entry (the
// keyword, tested against the category's keywords, is what the join to the category
// requires anyway), and only the entries of the category's keywords and kinds are read
// to test the words. The same join, in a fixed order; the same rows.

// The view as the shipped layout declares it: the walk is written for that join.
const char* const kCategoryView =
    "CREATE VIEW clsnewstab as SELECT clstab.cls, keystrings.keyword,newstab.userdefine, newstab.title,newstab.bt, "
    "newstab.ID, newstab.dtime, newstab.nrzy, newstab.url, newstab.source, newstab.cjdate, newstab.nr, newstab.zt, "
    "clstab.clsid, newstab.newstype FROM (keystrings INNER JOIN clstab ON keystrings.clsid = clstab.clsid) INNER JOIN "
    "newstab ON keystrings.keyword = newstab.keyword";
const char* const kCategoryWalk =
    "(SELECT clstab.cls, keystrings.keyword, newstab.userdefine, newstab.title, newstab.bt, newstab.ID, newstab.dtime, "
    "newstab.nrzy, newstab.url, newstab.source, newstab.cjdate, newstab.nr, newstab.zt, clstab.clsid, newstab.newstype, "
    "newstab.keyword AS itemkeyword FROM newstab INDEXED BY newstab_time CROSS JOIN keystrings CROSS JOIN clstab WHERE "
    "keystrings.keyword = newstab.keyword AND keystrings.clsid = clstab.clsid) AS clsnewstab";

std::string PlanNewestOfCategory(sqlite3* db, const Statement& st) {
  // The shape: one select of named columns, its conditions, the order and the limit.
  size_t from = 0, order = 0;
  for (size_t k = 0; k < st.size(); ++k) {
    if ((k > 0 && st.Is(k, "select")) || (st.Is(k, "*") && !from)) return "";
    if (st.Is(k, "from")) {
      if (from) return "";
      from = k;
    }
    if (st.Is(k, "order")) order = k;
  }
  if (!from || !st.Is(from + 1, "clsnewstab") || !st.Is(from + 2, "where") || !order) return "";
  size_t k = order + 1;
  if (!st.Is(k++, "by") || !st.Is(k++, "dtime") || !st.Is(k++, "desc")) return "";
  if (st.Is(k, ",") && st.Is(k + 1, "id") && st.Is(k + 2, "desc")) k += 3;
  if (!st.Is(k, "limit") || k + 2 != st.size() || st.KindAt(k + 1) != Kind::Num) return "";
  const double limit = std::atof(std::string(st.Text(k + 1)).c_str());
  const std::string conditions = st.Sql().substr(st.Begin(from + 3), st.Begin(order) - st.Begin(from + 3));
  const Statement where(conditions);
  const auto split = SplitConjuncts(where, 0, true);
  if (!split || limit <= 0) return "";
  const std::vector<Unit> units = FindUnits(where);
  std::string category, kinds = "1", words;
  for (const auto& c : *split) {
    auto unit = std::find_if(units.begin(), units.end(), [&](const Unit& u) { return u.b == c.b && u.e == c.e; });
    if (unit != units.end()) {
      const std::string expression = UnitExpression(*unit, kItems);
      if (expression.empty()) return "";
      words += (words.empty() ? "(" : " AND (") + expression + ")";
    } else if (where.Is(c.b, "clsid") && where.Is(c.b + 1, "=") && c.e == c.b + 3 && where.KindAt(c.b + 2) == Kind::Num &&
               category.empty()) {
      category = std::string(where.Text(c.b + 2));
    } else if (IsKindCondition(where, c)) {
      kinds += " AND (" + TextOf(where, c) + ")";
    } else if (!IsDateBound(where, c)) {
      return "";
    }
  }
  if (category.empty() || words.empty()) return "";
  if (Integer(db, "SELECT count(1) FROM sqlite_master WHERE type='view' AND name='clsnewstab' AND sql=" +
                      Quoted(kCategoryView)) != 1)
    return "";
  // How many entries the walk reads (the items of the category's kinds and the items
  // holding the words spread alike over the archive), against the walks per keyword
  // and kind, each reading items until it finds the words.
  const double items = ArchiveOf(db, kItems).rows;
  const auto counts = Rows(db, "SELECT coalesce(sum(n),0), count(1) FROM clsnewstab_counts WHERE clsid=" + category +
                                   " AND n>0 AND (" + kinds + ")");
  if (counts.size() != 1 || counts[0].size() != 2 || !counts[0][0] || !counts[0][1]) return "";
  const double ofCategory = std::atof(counts[0][0]->c_str()), walks = std::atof(counts[0][1]->c_str());
  const double holding = static_cast<double>(CountUpTo(db, kItems, words, static_cast<std::int64_t>(items)));
  if (items <= 0 || ofCategory <= 0 || holding <= 0) return "";
  const double entries = limit * items / ofCategory * items / holding;
  const double readsPerFind = items / holding;
  if (entries + limit * readsPerFind * kItemReadsPerEntry >= (walks + limit) * readsPerFind * kItemReadsPerEntry)
    return "";
  const std::string& s = st.Sql();
  return s.substr(0, st.End(from)) + " " + kCategoryWalk + " where itemkeyword IN (SELECT keyword FROM keystrings WHERE clsid=" +
         category + ") and " + s.substr(st.Begin(from + 3));
}

// ---- The newest items of a category holding rare words, in a window.
//
// The same statement with words the index looks up: each block of an overview reads
// every item holding the words in the whole archive to keep those of its window,
// category and kind. The items holding them inside the window's bounds are read once
// and kept for the blocks that follow (word_window.h), each block reading those alone
// while the file is as it was; the statement keeps every condition of its own.

bool Prepares(sqlite3* db, const std::string& sql);

std::string PlanWindowWords(sqlite3* db, const Statement& st, bool& restsOnRows) {
  size_t from = 0, order = 0;
  for (size_t k = 0; k < st.size(); ++k) {
    if (k > 0 && st.Is(k, "select")) return "";
    if (st.Is(k, "from")) {
      if (from) return "";
      from = k;
    }
    if (st.Is(k, "order")) order = k;
  }
  if (!from || !st.Is(from + 1, "clsnewstab") || !st.Is(from + 2, "where") || !order) return "";
  size_t k = order + 1;
  if (!st.Is(k++, "by") || !st.Is(k++, "dtime") || !st.Is(k++, "desc")) return "";
  if (st.Is(k, ",") && st.Is(k + 1, "id") && st.Is(k + 2, "desc")) k += 3;
  if (!st.Is(k, "limit") || k + 2 != st.size() || st.KindAt(k + 1) != Kind::Num) return "";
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
  if (Integer(db, "SELECT count(1) FROM sqlite_master WHERE name='newstab_fts' AND sql LIKE '%itemday%'") != 1)
    return "";
  // The statement with a mark where the candidates go.
  const std::string mark = "\x01";
  std::optional<WordLookUp> lookUp;
  const std::string marked = PlanWords(db, st, WordPlan::ByFrequency, [&](const std::string& expression) {
    lookUp = WordLookUp{kItems.table, kItems.index, expression, Quoted("{itemday} : \"dnone\""), PendingIds(kItems)};
    return mark;
  });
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

bool Prepares(sqlite3* db, const std::string& sql);

// ---- A later page of one keyword's items, by kinds.
//
// PlanLastPage's walk of "T where keyword='K' and <kinds> and <dates>" (T newstab or
// clsnewstab) skips to its place in time order only where its index gives the rows in
// that order: over several kinds (newstype in (...)), or behind the category view's
// join, it reads and sorts every item of the keyword's window first. The index of the
// keyword, kind and time holds each kind's items of the keyword in time order (dtime,
// then id), so each kind the conditions allow is walked on its own over the index's
// entries alone, newest first, and the walks are merged in that order: the merge skips
// to the page's place and gives the ids of its r rows without reading an item. Only
// those rows are then read, under every condition of the statement, and put in order.
// The places are the statement's where every item stands once in T: always in newstab;
// in clsnewstab where the keyword is listed once among the keywords of an existing
// category (asked again before every run).

// The kinds a condition "newstype='x'" or "newstype in ('x',...)" allows, each once
// as the column compares them (without case, for ASCII letters); none for another shape.
std::optional<std::vector<std::string>> KindsNamed(const Statement& st, const Conjunct& c) {
  if (!st.Is(c.b, "newstype")) return std::nullopt;
  std::vector<std::string> kinds, folded;
  auto add = [&](size_t k) {
    const std::string fold = st.Lower(k);  // the quoted text, ASCII letters folded
    if (std::find(folded.begin(), folded.end(), fold) != folded.end()) return;
    folded.push_back(fold);
    kinds.emplace_back(st.Text(k));
  };
  if (st.Is(c.b + 1, "=") && c.e == c.b + 3 && st.KindAt(c.b + 2) == Kind::Str) {
    add(c.b + 2);
    return kinds;
  }
  if (!st.Is(c.b + 1, "in") || !st.Is(c.b + 2, "(") || !st.Is(c.e - 1, ")")) return std::nullopt;
  for (size_t k = c.b + 3; k < c.e - 1; k += 2) {
    if (st.KindAt(k) != Kind::Str || !(st.Is(k + 1, ",") || k + 1 == c.e - 1)) return std::nullopt;
    add(k);
  }
  if (kinds.empty()) return std::nullopt;
  return kinds;
}

// A first page, "select C from T where W order by dtime desc,id desc limit n", as the
// parts of a later page of n of n.
std::optional<LastPage> FirstPageOf(const Statement& st) {
  auto text = [&](size_t b, size_t e) { return b < e ? st.Sql().substr(st.Begin(b), st.End(e - 1) - st.Begin(b)) : ""; };
  const size_t end = st.size();
  if (!st.Is(0, "select")) return std::nullopt;
  for (size_t k = 1; k < end; ++k)
    if (st.Is(k, "select")) return std::nullopt;
  const size_t from = FromOf(st, 0, end);
  if (!from || st.KindAt(from + 1) != Kind::Ident || !st.Is(from + 2, "where")) return std::nullopt;
  size_t order = 0;
  for (size_t i = from + 3, depth = 0; i < end; ++i) {
    if (st.Is(i, "(")) ++depth;
    if (st.Is(i, ")")) --depth;
    if (depth == 0 && st.Is(i, "order")) order = i;
  }
  size_t k = order;
  if (!order || !Follows(st, k, {"order", "by", "dtime", "desc", ",", "id", "desc", "limit"}) ||
      st.KindAt(k) != Kind::Num || k + 1 != end || std::atof(std::string(st.Text(k)).c_str()) < 1)
    return std::nullopt;
  const std::string n(st.Text(k));
  return LastPage{text(1, from), std::string(st.Text(from + 1)), text(from + 3, order), n, n};
}

constexpr size_t kMostKindWalks = 32;

// `fewestKinds`: a first page of one kind is walked in time order by SQLite already
// where the items' index leads; it is left to it.
std::string PlanKeywordPageByKinds(sqlite3* db, const LastPage& page, bool& restsOnRows, size_t fewestKinds = 1) {
  if (page.table != "newstab" && page.table != "clsnewstab") return "";
  const Statement where(page.where);
  const auto split = SplitConjuncts(where, 0, true);
  if (!split) return "";
  std::string keyword;
  std::optional<std::vector<std::string>> kinds;
  for (const auto& c : *split) {
    if (where.Is(c.b, "keyword") && where.Is(c.b + 1, "=") && c.e == c.b + 3 && where.KindAt(c.b + 2) == Kind::Str) {
      if (!keyword.empty()) return "";
      keyword = std::string(where.Text(c.b + 2));
    } else if (IsKindCondition(where, c)) {
      if (!kinds) kinds = KindsNamed(where, c);  // the others stay conditions of every walk
    } else if (!IsDateBound(where, c)) {
      return "";
    }
  }
  if (keyword.empty() || !kinds || kinds->size() > kMostKindWalks || kinds->size() < fewestKinds) return "";
  const bool categorised = page.table == "clsnewstab";
  if (categorised) {
    if (Integer(db, "SELECT count(1) FROM sqlite_master WHERE type='view' AND name='clsnewstab' AND sql=" +
                        Quoted(kCategoryView)) != 1 ||
        Integer(db, "SELECT count(1) FROM keystrings INNER JOIN clstab ON keystrings.clsid = clstab.clsid WHERE "
                    "keystrings.keyword=" + keyword) != 1)
      return "";
    restsOnRows = true;
  }
  std::string walks;
  for (const auto& kind : *kinds)
    walks += (walks.empty() ? "" : " UNION ALL ") + std::string("SELECT dtime,id FROM newstab INDEXED BY newstab_kwtype WHERE newstype=") +
             kind + " AND " + page.where;
  const std::string rows = page.table + " where " + page.where;
  // The first page (r of r) starts at the newest.
  const std::string offset =
      page.r == page.n ? "0" : "(select min(" + page.n + ",count(1))-" + page.r + " from " + rows + ")";
  const std::string planned = "select " + page.columns + " from " + rows + " and id IN (SELECT id FROM (" + walks +
                              " ORDER BY dtime DESC,id DESC LIMIT " + page.r + " OFFSET " + offset +
                              ")) order by dtime desc,id desc";
  return Prepares(db, planned) ? planned : "";  // a file without that index keeps the walk
}

// ---- The newest items of a category, on a server.
//
// "select <columns> from clsnewstab where clsid=C and <kinds> and <dates> and <others>
// order by dtime desc nulls last, id desc nulls last limit N" (an overview's block, the
// first page of a mixed category's column): a server walks its time index newest
// first and reads every item it meets before the join tells it whether the item's
// keyword is one of the category's, and before it tests the kinds that are no
// condition of the index: hundreds of items read for ten, thousands with a common
// word. Here the ids of the N newest items are found first by a walk that reads the
// time index alone (it holds the kind, the keyword and the id), testing the kinds,
// the dates and the category's keywords there, and reads an item only to test the
// other conditions; the statement then reads those N items alone, under all of its
// own conditions.
// The rows are those of the statement: an item gives rows exactly where it meets the
// conditions and its keyword is one of the category's (the join), so the statement's
// first N rows in (dtime, id) order are rows of the first N such items, which the
// walk finds in the same order. (The walk leaves out the join with clstab: where the
// category is gone the statement has no rows, whatever the walk found.) The category's
// keywords are asked once and kept hashed: "keyword IN (...)" inside coalesce() stays a
// test of each entry (true exactly where the join finds the keyword) instead of a join
// that compares every entry with every keyword, texts that ignore case being dear to
// compare.

// A condition the walk may test on the item in place of the category view's row: it
// names no column that only the view has (cls, clsid; keyword alone as "keyword =
// 'text'", equal on both sides of the join, where the texts compare ignoring case),
// reads no other table and refers to nothing outside.
bool TestsTheItemAlone(const Statement& st, const Conjunct& c) {
  for (size_t k = c.b; k < c.e; ++k) {
    if (st.Is(k, "cls") || st.Is(k, "clsid") || st.Is(k, "select") || st.Is(k, ".") || st.Is(k, "exists"))
      return false;
    if (st.Is(k, "keyword") && !(k == c.b && c.e == k + 3 && st.Is(k + 1, "=") && st.KindAt(k + 2) == Kind::Str))
      return false;
  }
  return true;
}

std::string PlanServerNewestOfCategory(const Statement& st) {
  // One select of named columns from the category view, its conditions, the order of
  // the server's text and the limit.
  if (!st.Is(0, "select") || st.Is(1, "*")) return "";
  size_t from = 0, order = 0;
  for (size_t k = 1; k < st.size(); ++k) {
    if (st.Is(k, "select") || st.Is(k, "union") || st.Is(k, "group")) return "";
    if (st.Is(k, "from")) {
      if (from) return "";
      from = k;
    }
    if (st.Is(k, "order")) {
      if (order) return "";
      order = k;
    }
  }
  if (!from || !st.Is(from + 1, "clsnewstab") || !st.Is(from + 2, "where") || order <= from + 3) return "";
  size_t k = order;
  if (!Follows(st, k, {"order", "by", "dtime", "desc", "nulls", "last", ",", "id", "desc", "nulls", "last", "limit"}) ||
      k + 1 != st.size() || st.KindAt(k) != Kind::Num)
    return "";
  const std::string limit(st.Text(k));
  const std::string conditions = st.Sql().substr(st.Begin(from + 3), st.Begin(order) - st.Begin(from + 3));
  const Statement where(conditions);
  const auto split = SplitConjuncts(where, 0, true);
  if (!split) return "";
  std::string category, walked, tested;
  for (const auto& c : *split) {
    const std::string text = TextOf(where, c);
    const bool dateBound = where.Is(c.b, "dtime") &&
                           (where.Is(c.b + 1, ">") || where.Is(c.b + 1, ">=") || where.Is(c.b + 1, "<") ||
                            where.Is(c.b + 1, "<=")) &&
                           NamesNoColumn(where, c.b + 2, c.e);
    if (where.Is(c.b, "clsid") && where.Is(c.b + 1, "=") && c.e == c.b + 3 && where.KindAt(c.b + 2) == Kind::Num) {
      if (!category.empty()) return "";
      category = std::string(where.Text(c.b + 2));
    } else if (IsKindCondition(where, c) || dateBound) {
      walked += " AND " + text;
    } else if (TestsTheItemAlone(where, c)) {
      tested += " AND " + text;
    } else {
      return "";
    }
  }
  if (category.empty()) return "";
  const std::string ids =
      "id = ANY (ARRAY(SELECT walk.id FROM newstab AS walk WHERE coalesce(walk.keyword IN (SELECT keyword FROM "
      "keystrings WHERE clsid = " + category + "), false)" +
      walked +
      (tested.empty() ? "" : " AND EXISTS (SELECT 1 FROM newstab AS item WHERE item.id = walk.id" + tested + ")") +
      " ORDER BY walk.dtime DESC NULLS LAST, walk.id DESC NULLS LAST LIMIT " + limit + ")) AND ";
  const std::string& s = st.Sql();
  return s.substr(0, st.End(from + 2)) + " " + ids + s.substr(st.Begin(from + 3));
}

bool Prepares(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  const bool ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK;
  sqlite3_finalize(st);
  return ok;
}

// ---- Counts of a common word's items, on a server.
//
// A count ("select count(1) from newstab|clsnewstab where ...") of a word held by
// many items is left to the scan by the word plan: every item of the dates is read
// and its text tested. The index of terms finds the word's candidates at once (tens
// of ms), but the server reads each candidate's page for its row (it cannot count
// from the index alone: the rows' visibility is in the pages), and a word held by a
// sixth of the items has candidates on most pages. Reading only the candidates still
// spares testing the others, which is where the scan spends most of its time, where
// the candidates are not most of the archive:
// - over a few days the server ANDs the candidates with the time index's entries of
//   the dates: written as the terms' condition beside the word's own;
// - over most of the archive that AND costs more than it spares (the time index's
//   entries of nearly every item): the items are read as the candidates alone lead,
//   in the order of their pages (a select of the candidates the server does not merge
//   into the statement), and every condition of the statement is then tested on them.
// The word's own condition stays: the candidates hold its terms, the condition decides.

// Candidates above this share of the archive's items: the scan reads hardly more.
constexpr double kCandidateShare = 0.3;
// Dates holding at most this share of the archive are read with the time index.
constexpr double kFewDays = 0.25;
// Said in the statement so that the engine gives it the server's parallel workers.
const char* const kCommonWordMark = "/* common word */";

// The category view as the server keeps it (the shipped layout's, as pg_get_viewdef
// writes it, blanks aside); the candidates' form puts its select of the items in the
// place of newstab.
const char* const kServerCategoryView =
    "SELECT clstab.cls, keystrings.keyword, newstab.userdefine, newstab.title, newstab.bt, newstab.id, "
    "newstab.dtime, newstab.nrzy, newstab.url, newstab.source, newstab.cjdate, newstab.nr, newstab.zt, "
    "clstab.clsid, newstab.newstype FROM ((keystrings JOIN clstab ON ((keystrings.clsid = clstab.clsid))) "
    "JOIN newstab ON ((keystrings.keyword = newstab.keyword)))";

std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = std::isspace(static_cast<unsigned char>(c));
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == ';')) out.pop_back();
  return out;
}

// Whether the server's category view is the join the candidates' form is written for.
bool ServerViewIsShipped(ServerWords& server) {
  const auto row = server.FirstRow("SELECT pg_get_viewdef('clsnewstab'::regclass)");
  return row && !row->empty() && Squeezed((*row)[0]) == kServerCategoryView;
}

// The server's estimate of the items holding the terms (its statistics of the index).
double ServerEstimate(ServerWords& server, const Family& family, const std::string& terms) {
  const auto plan = server.FirstRow("EXPLAIN (FORMAT JSON) SELECT 1 FROM " + std::string(family.table) + " WHERE " +
                                    TermsOf(family) + " @@ (" + terms + ")");
  const std::string rowsKey = "\"Plan Rows\": ";
  const size_t at = plan && !plan->empty() ? (*plan)[0].find(rowsKey) : std::string::npos;
  return at == std::string::npos ? -1 : std::atof((*plan)[0].c_str() + at + rowsKey.size());
}

std::string PlanCommonWordCount(ServerWords& server, const Statement& st) {
  const auto head = ReadCountHead(st);
  if (!head || !st.Is(head->next, "where") || FamilyOf(st) != &kItems || !server.HasIndex(kItems.table)) return "";
  for (size_t k = 1; k < st.size(); ++k)
    if (st.Is(k, "select") || (st.Is(k, "from") && k != head->from)) return "";
  const Archive archive = ServerArchive(server, kItems);
  if (archive.rows <= 0) return "";
  double from = 0, to = 0;
  DateRange(st, from, to);
  const double share = RangeShare(archive, from, to);
  // The word whose items are fewest leads, among those every counted item must hold
  // (a condition joined to the others by "and").
  const auto conjuncts = SplitConjuncts(st, head->next + 1, true);
  if (!conjuncts) return "";
  const Unit* lead = nullptr;
  std::string leadTerms;
  double fewest = kCandidateShare * archive.rows;
  const std::vector<Unit> units = FindUnits(st);
  for (const auto& unit : units) {
    if (std::none_of(conjuncts->begin(), conjuncts->end(),
                     [&](const Conjunct& c) { return c.b == unit.b && c.e == unit.e; }))
      continue;
    const std::string terms = ServerUnitTerms(st, unit, kItems);
    if (terms.empty()) continue;
    const double estimate = ServerEstimate(server, kItems, terms);
    if (estimate >= 0 && estimate <= fewest) {
      fewest = estimate;
      lead = &unit;
      leadTerms = terms;
    }
  }
  if (!lead) return "";
  const std::string candidates = std::string(TermsOf(kItems)) + " @@ (" + leadTerms + ")";
  const std::string& s = st.Sql();
  if (share <= kFewDays) {
    const size_t b = st.Begin(lead->b), e = st.End(lead->e - 1);
    return s.substr(0, b) + "(" + candidates + " AND " + s.substr(b, e - b) + ")" + s.substr(e) + " " +
           kCommonWordMark;
  }
  const std::string items = "(SELECT * FROM newstab WHERE " + candidates + " OFFSET 0) AS newstab";
  std::string source;
  if (!head->categorised) {
    source = items;
  } else {
    if (!ServerViewIsShipped(server)) return "";
    std::string view = kServerCategoryView;
    const std::string joined = "JOIN newstab ON";
    view.replace(view.find(joined), joined.size(), "JOIN " + items + " ON");
    source = "(" + view + ") AS clsnewstab";
  }
  return s.substr(0, st.Begin(head->table)) + source + s.substr(st.End(head->table)) + " " + kCommonWordMark;
}

}  // namespace

bool ReadsCommonWordOnServer(const std::string& sql) { return sql.find(kCommonWordMark) != std::string::npos; }

ServerWords::~ServerWords() {
  std::lock_guard<std::mutex> lock(g_serverMutex);
  g_servers.erase(this);
}

std::string PlanServerWords(const std::string& sql, ServerWords& server, WordPlan plan) {
  const Statement st(sql);
  const std::string planned = PlanWordsOnServer(server, st, plan);
  if (planned != sql || plan != WordPlan::ByFrequency) return planned;
  const std::string counted = PlanCommonWordCount(server, st);
  return counted.empty() ? planned : counted;
}

std::string PlanKeptCount(const std::string& sql) { return PlanCount(Statement(sql)); }

std::string PlanKeptDayCount(const std::string& sql) { return PlanDayCount(Statement(sql)); }

std::string PlanServerNewestOfCategory(const std::string& sql) { return PlanServerNewestOfCategory(Statement(sql)); }

std::string PlanQuery(sqlite3* db, const std::string& sql, WordPlan plan, bool* restsOnRows) {
  if (restsOnRows) *restsOnRows = false;
  // A block planned with kept candidates before: the same plan, the candidates of now.
  if (plan == WordPlan::ByFrequency) {
    const std::string recalled = RecallWindowPlan(db, sql);
    if (!recalled.empty()) {
      if (restsOnRows) *restsOnRows = true;
      return recalled;
    }
  }
  const Statement st(sql);
  const CheckScope checks(db);
  std::string planned = PlanFileCount(st);
  if (planned.empty()) {
    planned = PlanWordCount(db, st);
    if (restsOnRows && !planned.empty()) *restsOnRows = true;
  }
  if (planned.empty()) planned = PlanFileDayCount(db, st, plan, restsOnRows);
  if (planned.empty()) {
    // A last page keeps its word conditions, and their candidates from the index.
    LastPage parts;
    const std::string lastPage = PlanLastPage(st, &parts);
    bool byKindsRests = false;
    std::optional<LastPage> first;
    if (lastPage.empty()) first = FirstPageOf(st);
    const std::string byKinds = !lastPage.empty() ? PlanKeywordPageByKinds(db, parts, byKindsRests)
                                : first           ? PlanKeywordPageByKinds(db, *first, byKindsRests, 2)
                                                  : "";
    if (!byKinds.empty()) {
      planned = byKinds;
      if (restsOnRows) *restsOnRows = byKindsRests;
    } else {
      bool windowRests = false;
      const std::string window =
          lastPage.empty() && plan == WordPlan::ByFrequency ? PlanWindowWords(db, st, windowRests) : "";
      if (!window.empty() && restsOnRows) *restsOnRows = windowRests;
      planned = !window.empty()     ? window
                : lastPage.empty() ? PlanWords(db, st, plan)
                                   : PlanWords(db, Statement(lastPage), plan);
    }
  }
  if (planned == sql && plan == WordPlan::ByFrequency) {
    const std::string walk = PlanNewestOfCategory(db, st);
    if (!walk.empty()) planned = walk;
  }
  // A file without the index or the counts (or another engine's text) keeps the statement.
  return planned != sql && Prepares(db, planned) ? planned : sql;
}

}  // namespace fulltext
