#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/store/plans/conditions.h"
#include "common/store/plans/counts.h"
#include "common/store/plans/server_words.h"

namespace fulltext::detail {

// ---- Counts of a kept common term over a date window, on a server.
//
// The server keeps, for the terms most items hold, how many items of each kind and
// day hold the term in their title (bt or title) and in their text (bt or nrzy)
// (postgres/pg_term_counts.h). A count whose one word condition is such a term in one
// of these two pairs of columns, whose dates are bounds of dtime and whose other
// conditions name only the kind, adds up the rows of the days wholly inside the
// bounds and reads the items of the days the bounds cut by the statement's own
// conditions (on the time index). A count naming a keyword or a category keeps its
// plan: the index of keywords reads their items. The statement itself checks that
// the term is still kept, and is the count as written where not.
//
// clsnewstab holds an item once per category of its keyword: once for nearly every
// item, but not at all for an item whose keyword is in no category (or has none),
// twice for a keyword in two. The items of such keywords in the whole days are read
// (by the index of keywords) and count as the view counts them. The server's counts
// per keyword (newstab_counts) tell which keywords its items hold; the statement
// checks that the list it was written with is still the list.

namespace {

// Whether every character of the word is a Chinese one (U+4E00..U+9FFF): no case
// folding changes such a text, so a term of them is in a lower-cased column exactly
// where it is in the column.
bool ChineseOnly(const std::string& word) {
  if (word.empty()) return false;
  for (size_t i = 0; i < word.size(); i += 3) {
    const auto c = [&](size_t k) { return static_cast<unsigned char>(word[i + k]); };
    if (i + 3 > word.size() || (c(0) & 0xF0) != 0xE0 || (c(1) & 0xC0) != 0x80 || (c(2) & 0xC0) != 0x80) return false;
    const unsigned code = ((c(0) & 0x0Fu) << 12) | ((c(1) & 0x3Fu) << 6) | (c(2) & 0x3Fu);
    if (code < 0x4E00 || code > 0x9FFF) return false;
  }
  return true;
}

// The column of the kept counts for a unit of one word in two columns: "titles" for
// bt or title, "texts" for bt or nrzy; "" for anything else.
std::string CountedColumn(const Unit& unit, std::string& word) {
  if (unit.conditions.size() != 2) return "";
  word = unit.conditions[0].word;
  std::vector<std::string> columns;
  for (const auto& c : unit.conditions) {
    if (c.word != word) return "";
    columns.push_back(c.column);
  }
  std::sort(columns.begin(), columns.end());
  if (columns == std::vector<std::string>{"bt", "title"}) return "titles";
  if (columns == std::vector<std::string>{"bt", "nrzy"}) return "texts";
  return "";
}

// The keywords whose items clsnewstab does not hold exactly once, as a list of SQL
// literals, and how many items hold them and how many items there are.
const std::string kUnevenWhere =
    " FROM (SELECT keyword, sum(n) AS n FROM newstab_counts WHERE n>0 GROUP BY keyword) c LEFT JOIN (SELECT "
    "s.keyword, count(1) AS m FROM keystrings s INNER JOIN clstab t ON s.clsid=t.clsid GROUP BY s.keyword) k ON "
    "k.keyword=c.keyword WHERE coalesce(k.m,0)<>1";
const std::string kUnevenList =
    "coalesce(string_agg(quote_nullable(c.keyword::text), ',' ORDER BY quote_nullable(c.keyword::text)),'')";
const std::string kUnevenKeywords = "SELECT " + kUnevenList + ", coalesce(sum(c.n),0), (SELECT coalesce(sum(n),0) "
                                    "FROM newstab_counts)" + kUnevenWhere;

// Beyond this share of the items, reading those of the uneven keywords costs about as
// much as the count as written.
constexpr double kUnevenShare = 0.25;

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string PlanServerTermCount(ServerWords& server, const Statement& st) {
  // select count(1) [as x] from newstab|clsnewstab where c and c ...
  const auto head = ReadCountHead(st);
  if (!head || !st.Is(head->next, "where")) return "";
  const size_t where = head->next + 1;
  const auto conjuncts = SplitConjuncts(st, where, true);
  if (!conjuncts) return "";
  const std::vector<Unit> units = FindUnits(st);
  std::string column, word;
  // The days wholly inside every bound of dtime, written for the day of a count row
  // and for an item's dtime.
  // The items of the cut days are read in two parts, each a short range of the time
  // index: before the first whole day, and (from there on) from the day after the
  // last whole day.
  std::string wholeDays, afterFirstDay, beforeLastDay, others;
  for (const auto& c : *conjuncts) {
    const auto unit = std::find_if(units.begin(), units.end(), [&](const Unit& u) { return u.b == c.b && u.e == c.e; });
    if (unit != units.end()) {
      if (!column.empty()) return "";  // two words: no kept count holds both
      column = CountedColumn(*unit, word);
      if (column.empty() || !ChineseOnly(word)) return "";
      continue;
    }
    const size_t op = c.b + 1;
    const bool lower = st.Is(op, ">") || st.Is(op, ">=");
    if (st.Is(c.b, "dtime") && (lower || st.Is(op, "<") || st.Is(op, "<=")) && NamesNoColumn(st, op + 1, c.e)) {
      const std::string at = "(" + TextOf(st, {op + 1, c.e}) + ")::timestamp";
      const std::string day = "date_trunc('day'," + at + ")";
      // From a day's start on (>=), that day is whole; after it (>), it is cut.
      const std::string first =
          st.Is(op, ">=") ? day + "+CASE WHEN " + day + "=" + at + " THEN interval '0' ELSE interval '1 day' END"
                          : day + "+interval '1 day'";
      const std::string bound = lower ? ">=" + first : "<" + day;
      wholeDays += " and itemday" + bound;
      std::string& side = lower ? afterFirstDay : beforeLastDay;
      side += (side.empty() ? "" : " and ") + ("dtime" + bound);
      continue;
    }
    if (!NamesOnlyKeptColumns(st, c, false)) return "";
    for (size_t i = c.b; i < c.e; ++i)
      if (st.Is(i, "keyword")) return "";
    others += " and " + TextOf(st, c);
  }
  if (column.empty() || wholeDays.empty()) return "";
  // Whether the server keeps the term (a server of an earlier build has no counts).
  const auto tables = server.FirstRow("SELECT to_regclass('newstab_keptwords') IS NOT NULL");
  if (!tables || tables->empty() || (*tables)[0] != "t") return "";
  const std::string term = Quote(word);
  const auto kept = server.FirstRow("SELECT 1 FROM newstab_keptwords WHERE ready=1 AND term=" + term);
  if (!kept) return "";
  const std::string& s = st.Sql();
  const std::string counted = s.substr(st.Begin(head->countBegin), st.End(head->countEnd) - st.Begin(head->countBegin));
  const std::string table(st.Text(head->table));
  const std::string conditions = s.substr(st.Begin(where));
  std::string cutDays;
  const auto cut = [&](const std::string& part) {
    cutDays += "+(SELECT " + counted + " FROM " + table + " WHERE (" + conditions + ") AND " + part + ")";
  };
  if (!afterFirstDay.empty()) cut("NOT (" + afterFirstDay + ")");
  if (!beforeLastDay.empty())
    cut((afterFirstDay.empty() ? "" : "(" + afterFirstDay + ") AND ") + "NOT (" + beforeLastDay + ")");
  std::string guard = "EXISTS (SELECT 1 FROM newstab_keptwords WHERE ready=1 AND term=" + term + ")";
  std::string uneven;
  if (head->categorised) {
    const auto keywords = server.FirstRow(kUnevenKeywords);
    if (!keywords || keywords->size() != 3) return "";
    const std::string& list = (*keywords)[0];
    if (std::atof((*keywords)[1].c_str()) > kUnevenShare * std::atof((*keywords)[2].c_str())) return "";
    guard += " AND (SELECT " + kUnevenList + kUnevenWhere + ")=" + Quote(list);
    // The whole days' items of those keywords: as often as the view holds them, less
    // the once the kept counts hold them (items without a keyword too).
    const std::string days = afterFirstDay + (afterFirstDay.empty() || beforeLastDay.empty() ? "" : " AND ") +
                             beforeLastDay;
    if (!list.empty())
      uneven += "+(SELECT " + counted + " FROM " + table + " WHERE (" + conditions + ") AND " + days +
                " AND keyword IN (" + list + "))";
    uneven += "-(SELECT " + counted + " FROM newstab WHERE (" + conditions + ") AND " + days + " AND (" +
              (list.empty() ? "" : "keyword IN (" + list + ") OR ") + "keyword IS NULL))";
  }
  return s.substr(0, st.Begin(head->countBegin)) + "(CASE WHEN " + guard + " THEN (SELECT coalesce(sum(" + column +
         "),0) FROM newstab_termcounts WHERE term=" + term + others + wholeDays + ")" + uneven + cutDays +
         " ELSE (SELECT " + counted + " FROM " + table + " WHERE " + conditions + ") END)" +
         s.substr(st.End(head->countEnd), st.Begin(head->from) - st.End(head->countEnd));
}

}  // namespace fulltext::detail
