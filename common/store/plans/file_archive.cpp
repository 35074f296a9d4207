/*
 * Answers what the SQLite file holds: the id span and the first and last days (ArchiveOf), how
 * many items an index expression matches up to a bound (CountUpTo), and the fewest items a
 * statement's named keyword or category reads (ItemsNamed), with small query helpers. The first
 * two are cached per connection and per file plus table or index, and reused while younger than
 * kFresh. One mutex guards both caches and stays held across the queries, so calls from all
 * connections run one at a time.
 */
#include "common/store/plans/file_archive.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>

namespace fulltext::detail {

// ---- What the file holds: kept for a minute per connection.

namespace {

std::mutex g_mutex;
// By connection and file (a connection closed and another opened may share the address).
std::map<std::pair<sqlite3*, std::string>, Archive> g_archives;
std::map<std::tuple<sqlite3*, std::string, std::string>, WordCount> g_counts;

std::string FileOf(sqlite3* db, const char* table) {
  const char* file = sqlite3_db_filename(db, "main");
  return std::string(file ? file : "") + "|" + table;
}

// Binds the text to ?1 only when it is non-empty and the number to ?2 only when it is non-zero;
// unbound parameters are NULL. Reads the first row alone, with NULL as an empty text, and returns
// false when the statement does not prepare or yields no row.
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

}  // namespace

Archive ArchiveOf(sqlite3* db, const Family& family) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto key = std::make_pair(db, FileOf(db, family.table));
  auto it = g_archives.find(key);
  if (it != g_archives.end() && Clock::now() - it->second.at < kFresh) return it->second;
  Archive a;
  a.at = Clock::now();
  std::vector<std::string> row;
  const std::string table = family.table;
  // An id span, not a count: ids 5 to 104 give 100 whatever was deleted between them. On an empty
  // table both ends are NULL, and atof of the empty text gives 0.
  if (Step(db, "SELECT (SELECT max(id) FROM " + table + ")-(SELECT min(id) FROM " + table + ")+1", "", 0, row)) a.rows = std::atof(row[0].c_str());
  // Each alone, so that SQLite reads them off the ends of the time index.
  if (&family == &kItems && Step(db, "SELECT min(dtime) FROM newstab", "", 0, row)) a.firstDay = Days(row[0]);
  if (&family == &kItems && Step(db, "SELECT max(dtime) FROM newstab", "", 0, row)) a.lastDay = Days(row[0]);
  g_archives[key] = a;
  return a;
}

std::int64_t CountUpTo(sqlite3* db, const Family& family, const std::string& expression, std::int64_t bound) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto key = std::make_tuple(db, FileOf(db, family.index), expression);
  auto it = g_counts.find(key);
  // The cached count is reused if it was exact (not above its own bound) or was counted to at
  // least this bound. A cached 101 at bound 100 answers bound 50 with 51, but bound 200 counts
  // again.
  if (it != g_counts.end() && Clock::now() - it->second.at < kFresh &&
      (it->second.count <= it->second.bound || it->second.bound >= bound))
    return std::min(it->second.count, bound + 1);
  if (g_counts.size() > 2000) g_counts.clear();
  const std::string index = family.index;
  std::vector<std::string> row;
  // LIMIT bound + 1 stops the scan once the bound is passed. A failure returns -1 and caches
  // nothing.
  if (!Step(db, "SELECT count(*) FROM (SELECT 1 FROM " + index + " WHERE " + index + " MATCH ?1 LIMIT ?2)",
            expression, bound + 1, row))
    return -1;
  std::int64_t count = std::atoll(row[0].c_str());
  // The items not yet indexed are candidates of every look-up.
  if (count <= bound &&
      Step(db, "SELECT count(*) FROM (" + PendingIds(family) + " LIMIT ?2)", "", bound + 1, row))
    count = std::min<std::int64_t>(count + std::atoll(row[0].c_str()), bound + 1);
  // For example, 90 indexed and 20 pending at bound 100 give 101.
  WordCount c{count, bound, Clock::now()};
  g_counts[key] = c;
  return c.count;
}

// The least result of the NamedCounts queries, each run with the value token appended (quoted if
// it is a string literal). A NULL result counts as 0, and a result other than one row of one
// column is ignored.
double ItemsNamed(sqlite3* db, const Statement& st, const Family& family) {
  double named = std::numeric_limits<double>::infinity();
  // (Read as checks: the blocks of a page name the same categories again and again.)
  for (const NamedCount& count : NamedCounts(st, family)) {
    const std::string value =
        st.KindAt(count.value) == Kind::Str ? Quoted(st.Literal(count.value)) : std::string(st.Text(count.value));
    const auto rows = Rows(db, std::string(count.query) + value);
    if (rows.size() == 1 && rows[0].size() == 1)
      named = std::min(named, rows[0][0] ? std::atof(rows[0][0]->c_str()) : 0.0);
  }
  return named;
}

std::string Quoted(const std::string& text) {
  char* q = sqlite3_mprintf("%Q", text.c_str());
  std::string r = q ? q : "''";
  sqlite3_free(q);
  return r;
}

std::string ArchiveEnd(bool newest) {
  return std::string("(select substr(dtime,1,10) from newstab where typeof(dtime)='text' and "
                     "date(substr(dtime,1,10),'+0 days')=substr(dtime,1,10) order by dtime") +
         (newest ? " desc" : "") + " limit 1)";
}

std::vector<Row> Rows(sqlite3* db, const std::string& sql) { return CheckedRows(db, sql); }

std::int64_t Integer(sqlite3* db, const std::string& sql) {
  const auto rows = Rows(db, sql);
  return rows.size() == 1 && rows[0].size() == 1 && rows[0][0] ? std::atoll(rows[0][0]->c_str()) : -1;
}

bool Prepares(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  const bool ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK;
  sqlite3_finalize(st);
  return ok;
}

bool IndexHoldsDays(sqlite3* db) {
  return Integer(db, "SELECT count(1) FROM sqlite_master WHERE name='newstab_fts' AND sql LIKE '%itemday%'") == 1;
}

}  // namespace fulltext::detail
