#include "common/store/plans/server_words.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "common/store/cjk_tokenizer.h"

namespace fulltext::detail {

// ---- Words on a server: the index of terms of postgres/pg_word_index.h.

namespace {

// What a server holds, as the word plan asks it: kept for a minute per connection.
struct ServerMemory {
  std::map<std::string, Archive> archives;  // by table
  std::map<std::string, WordCount> counts;  // by table and terms
};
std::mutex g_serverMutex;
std::map<const ServerWords*, ServerMemory> g_servers;

// How many items a server reads in its own order for one it is led to by the index.
constexpr double kServerCandidateCost = 10;

double Number(const std::optional<std::vector<std::string>>& row, size_t column) {
  return row && row->size() > column ? std::atof((*row)[column].c_str()) : 0;
}

}  // namespace

const char* TermsOf(const Family& family) {
  return &family == &kItems ? "newsdesk_terms(bt, title, nrzy, source)" : "newsdesk_terms(title, source)";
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

namespace {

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

}  // namespace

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

}  // namespace fulltext::detail

namespace fulltext {

ServerWords::~ServerWords() {
  std::lock_guard<std::mutex> lock(detail::g_serverMutex);
  detail::g_servers.erase(this);
}

}  // namespace fulltext
