#include "common/store/plans/day_term_count.h"

#include <cctype>
#include <strings.h>

#include <cstring>

#include "common/store/cjk_tokenizer.h"
#include "common/store/day_terms_index.h"
#include "common/store/plans/file_archive.h"

namespace fulltext {

using detail::ArchiveEnd;
using detail::Quoted;

namespace {

bool Holds(sqlite3* db, const std::string& sql, const char* text) {
  sqlite3_stmt* st = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* v = sqlite3_column_text(st, 0);
    found = v && std::strstr(reinterpret_cast<const char*>(v), text);
  }
  sqlite3_finalize(st);
  return found;
}

// The word of "{bt title} : ("W")" where W is one whole term; "" otherwise.
std::string WordOf(const std::string& unit) {
  for (const char* head : {"{bt title} : (\"", "{title bt} : (\""}) {
    const size_t n = std::strlen(head);
    if (unit.compare(0, n, head) != 0 || unit.size() < n + 3 || unit.compare(unit.size() - 2, 2, "\")") != 0)
      continue;
    const std::string word = unit.substr(n, unit.size() - n - 2);
    if (word.find('"') == std::string::npos && cjk::IsWholeTerm(word)) return word;
  }
  return "";
}

struct Bound {
  bool lower = false;
  std::string op;     // ">=", ">", "<=", "<"
  std::string value;  // SQL
};

bool ReadBound(const std::string& text, Bound& b) {
  if (text.size() < 6 || strncasecmp(text.c_str(), "dtime", 5) != 0) return false;
  size_t k = 5;
  while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
  for (const char* op : {">=", "<=", ">", "<"})
    if (text.compare(k, std::strlen(op), op) == 0) {
      b.op = op;
      break;
    }
  if (b.op.empty()) return false;
  b.lower = b.op[0] == '>';
  b.value = "(" + text.substr(k + b.op.size()) + ")";
  return true;
}

// The index expression (SQL) of the items of the day `day` (an SQL "yyyy-mm-dd") and
// one of the kinds holding every word.
std::string OfDay(const std::vector<std::string>& words, const std::string& day, const std::vector<std::string>& kinds) {
  std::string any;
  for (const auto& kind : kinds) {
    std::string all;
    for (const auto& w : words) {
      const std::string term = cjk::DayTerm(w, "|", kind);
      const size_t cut = term.find('|');
      all += std::string(all.empty() ? "'(" : "||' AND ") + "\"'||" + Quoted(term.substr(0, cut)) + "||replace(" + day +
             ",'-','')||" + Quoted(term.substr(cut + 1) + "\"");
    }
    any += (any.empty() ? "" : "||' OR '||") + all + "||')'";
  }
  return any;
}

// The kinds (as the terms write them) the statement's kind conditions leave, of every
// kind the index holds (by the kept counts, which hold the same items); none where a
// kind cannot be written in a term, or its forms that the column takes for one are
// not all left or all taken out.
std::vector<std::string> KindsLeft(sqlite3* db, const std::string& conditions) {
  std::vector<std::string> kinds;
  const std::string sql =
      "SELECT coalesce('='||lower(newstype),''), min(coalesce((" + conditions + "),0)<>0), max(coalesce((" + conditions +
      "),0)<>0), max(typeof(newstype) NOT IN ('text','null') OR instr(newstype,char(1))>0 OR instr(newstype,'\"')>0 "
      "OR instr(newstype,'|')>0) FROM (SELECT newstype COLLATE NOCASE AS newstype FROM newstab_counts WHERE n>0) "
      "GROUP BY 1";
  sqlite3_stmt* st = nullptr;
  bool ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK;
  while (ok && sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* kind = sqlite3_column_text(st, 0);
    if (!kind || sqlite3_column_int(st, 1) != sqlite3_column_int(st, 2) || sqlite3_column_int(st, 3)) ok = false;
    else if (sqlite3_column_int(st, 1)) kinds.emplace_back(reinterpret_cast<const char*>(kind));
  }
  sqlite3_finalize(st);
  return ok ? kinds : std::vector<std::string>{};
}

// The kinds as SQL texts, joined by commas.
std::string KindList(const std::vector<std::string>& kinds) {
  std::string list;
  for (const auto& kind : kinds) list += (list.empty() ? "" : ",") + Quoted(kind);
  return list;
}

// The items whose dtime is no real day (none or few), which have no terms by day: by the
// main index's day term, tested against the dates.
std::string NoDay(const std::string& match, const std::string& dates) {
  return "(select count(1) from newstab where id IN (select rowid from newstab_fts where newstab_fts MATCH " +
         Quoted("(" + match + ") AND {itemday} : (\"dx\")") + ") and " + dates + ")";
}

}  // namespace

std::string DayTermCount(sqlite3* db, const DayTermCountInput& input) {
  std::vector<std::string> words;
  for (const auto& unit : input.units) {
    const std::string word = WordOf(unit);
    if (word.empty()) return "";
    words.push_back(word);
  }
  std::vector<Bound> bounds;
  for (const auto& text : input.bounds) {
    Bound b;
    if (!ReadBound(text, b)) return "";
    bounds.push_back(b);
  }
  // A whole-archive count of one word: every day's list of it, from the terms alone.
  if (words.empty() || (bounds.empty() && words.size() != 1)) return "";
  const std::vector<std::string> kinds = KindsLeft(db, input.kinds);
  if (kinds.empty()) return "";
  // Kept by the same triggers as the main index: it holds the items that one holds.
  const std::string index = dayterms::kIndex;
  if (!Holds(db, "SELECT sql FROM sqlite_master WHERE name='newstab_fts_delete'", dayterms::kIndex) ||
      !Holds(db, "SELECT name FROM sqlite_master WHERE name='" + index + "'", dayterms::kIndex))
    return "";
  // The whole days lie after `after` and before `before` (texts "yyyy-mm-dd"): a dtime
  // text beginning with a day compares with a bound beginning with another day as the
  // days compare, so every item of such a day meets every bound.
  std::string after = "date(" + ArchiveEnd(false) + ",'-1 day')", before = "date(" + ArchiveEnd(true) + ",'+1 day')";
  std::string from = "b.day", to = "date(b.day,'+1 day')";  // what of a bound's day the bounds leave
  std::string boundDays, inRange, boundTerms;
  bool lower = false, upper = false;
  for (const auto& b : bounds) {
    const std::string day = "substr(" + b.value + ",1,10)";
    (b.lower ? after : before) += "," + day;
    (b.lower ? lower : upper) = true;
    (b.lower ? from : to) += "," + b.value;
    inRange += " and +newstab.dtime" + b.op + b.value;
    boundDays += (boundDays.empty() ? "select " : " union select ") + day + " as day";
    boundTerms += (boundTerms.empty() ? "" : "||' OR '||") + OfDay(words, day, kinds);
  }
  // (Of one value, max() and min() would be the aggregates.)
  if (lower) after = "max(" + after + ")", from = "max(" + from + ")";
  if (upper) before = "min(" + before + ")", to = "min(" + to + ")";
  // Each whole day's items holding the words: one list per word and day; an item has
  // one day, so the days' numbers add up.
  // Of one word, the terms of those days and the kinds left are a range of terms,
  // each term's items counted without reading them one by one ("/" then the day; with
  // no bounds every term of the word, up to "0", the character after "/").
  const std::string vocabulary = words.size() == 1 ? dayterms::Vocabulary(db) : "";
  if (bounds.empty() && vocabulary.empty()) return "";
  const std::string firstTerm = Quoted(words[0] + "/") + (bounds.empty() ? "" : "||replace(date(" + after + ",'+1 day'),'-','')");
  const std::string endTerm = bounds.empty() ? Quoted(words[0] + "0") : Quoted(words[0] + "/") + "||replace(" + before + ",'-','')";
  const std::string wholeDays =
      !vocabulary.empty()
          ? "(select coalesce(sum(doc),0) from " + vocabulary + " where term>=" + firstTerm + " and term<" + endTerm +
                " and substr(term,length(" + Quoted(words[0]) + ")+11) in (" + KindList(kinds) + "))"
          : "(with recursive d(x) as (select date(" + after + ",'+1 day') union all select date(x,'+1 day') from d where x<" +
                before + ") select coalesce(sum((select count(1) from " + index + " where " + index + " MATCH (" +
                OfDay(words, "d.x", kinds) + "))),0) from d where x<" + before + ")";
  const std::string everyDate = input.dates.empty() ? "1" : input.dates;
  if (bounds.empty())
    return wholeDays + "+" + NoDay(input.match, everyDate);
  const std::string boundLookUp = "select rowid from " + index + " where " + index + " MATCH (" + boundTerms + ")";
  // The bounds' days: the range of the time index each leaves, its entries tested
  // against the words by their ids, then against the statement's own bounds; the items
  // of a word few hold are read instead.
  const std::string ofBoundDays =
      input.rare ? "(select count(1) from newstab where id IN (" + boundLookUp + ") and " + input.dates + ")"
                 : "(select count(1) from (" + boundDays + ") b cross join newstab where newstab.dtime>=" + from +
                       " and newstab.dtime<=" + to + " and +newstab.id IN (" + boundLookUp +
                       ") and substr(newstab.dtime,1,10)=b.day" + inRange + ")";
  // The items whose dtime is no real day (none or few): by the main index's day term.
  return wholeDays + "+" + ofBoundDays + "+" + NoDay(input.match, input.dates);
}

}  // namespace fulltext
