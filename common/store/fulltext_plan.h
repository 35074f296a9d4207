#pragma once
// The plan of a query over the items, chosen when the store translates it: the
// statement keeps its meaning and its own conditions, and reads the index and the
// counts of fulltext_schema.h where they spare reading the archive.
//
// - A word condition on an indexed column, instr(lower(col),lower('word'))<>0 (alone,
//   or a parenthesis of such conditions joined by "or"), gets the rows of the
//   full-text index and the items not yet indexed (fulltext_schema.h) as candidates:
//   (id in (select rowid from <index> where <index> match '...' union all <pending
//   ids>) and <the condition>). The index never misses a row that holds the word
//   (cjk_tokenizer.h), and the condition itself still decides, so the rows are those
//   of the scan. Every count read from the index below adds the items not yet
//   indexed that meet the statement's own conditions. Whether the index drives depends on how many items hold the
//   word (counted in the index, up to a bound): a rare word is looked up; a common
//   one is left to the walk in time order that stops after a page (statements with
//   "top"), or to the date range when that range holds fewer items than the word.
// - "select count(1) as tot from newstab|clsnewstab" whose conditions name only the
//   keyword, the kind and the category reads the kept counts instead of every item
//   (on a server, with a date window besides, the counts per day: PlanKeptDayCount).
//   On a file the kept counts hold the items the index holds: the items not yet taken
//   in are counted by the statement's own conditions, as for the index.
// - "select count(1) as tot from newstab|clsnewstab" whose conditions are words that
//   are whole terms of the index (cjk::IsWholeTerm), the kind and dates reads the
//   index alone: it counts the entries holding the words and the kinds left, where
//   the kept counts show that the index tells those kinds from the others, that every
//   item meets the dates and (clsnewstab) that the categories join each item once.
//   With dates that leave items out, the days between the bounds' days are counted
//   from the index and the bounds' own days in the time index.
// - "select <columns> from clsnewstab where clsid=n and <kinds, dates, words> order by
//   dtime desc limit n" with common words walks the time index once where the kept
//   counts show that this reads fewer items than the walks per keyword and kind.
// - "select count(1) as tot from newstab|clsnewstab" whose conditions name the keyword,
//   the kind, the category and bound dtime (a window) reads the kept counts per day for
//   the days the window holds whole and the items of the days it cuts, where the window
//   holds many items.
// - The nested "top" of a later page (the last r of the first n rows in time order)
//   walks the time order from its place: "limit r offset min(n,count)-r". Of one
//   keyword's items under kinds and dates (a later page, or a first page of several
//   kinds), each kind is walked on the index of the keyword, kind and time and the
//   walks merged, so the page's ids are found without sorting the keyword's window or
//   reading an item.
//
// Statements over other tables, joins, and engines or files without the index stay
// as they are.
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace fulltext {

enum class WordPlan {
  ByFrequency,  // what the programs get
  Index,        // every word condition the index can serve gets its candidates (tests)
};

// `sql` is SQLite text of one query; the result is the text to run. `restsOnRows`, when
// given, is set when the result is exact only for the rows as they are now (a count
// from the index that the archive's kinds, categories and dates allowed), or when the
// choice rests on how many items there are (a window count): such a plan is made again
// before each run, never kept.
std::string PlanQuery(sqlite3* db, const std::string& sql, WordPlan plan = WordPlan::ByFrequency,
                      bool* restsOnRows = nullptr);

// A server's index of the items' terms (postgres/pg_word_index.h), as the plan of a
// server's statements asks it. What it tells is kept for a minute per object.
class ServerWords {
 public:
  virtual ~ServerWords();
  // The first row of a query, its columns as texts; nullopt when it fails or has none.
  virtual std::optional<std::vector<std::string>> FirstRow(const std::string& sql) = 0;
  // Whether `table` (newstab, blogstab) has the index of terms.
  virtual bool HasIndex(const std::string& table) = 0;
};

// The word conditions of a server's statement (strpos(lower(col),lower('word'))<>0,
// alone or joined by "or") as PlanQuery writes them on a file: where the word is rare
// enough, (id = ANY (ARRAY(SELECT id FROM <table> WHERE newsdesk_terms(<columns>) @@
// (newsdesk_word_terms(<the word as the statement lowers it>)))) AND <the condition>).
// A count of the items (newstab, clsnewstab) whose word is too common for that, yet
// held by a minority of the items, reads only the items the index names as
// candidates, keeping every condition.
std::string PlanServerWords(const std::string& sql, ServerWords& server, WordPlan plan = WordPlan::ByFrequency);

// Whether a server's statement planned above reads a common word's candidates: many
// items, which the server's parallel workers share.
bool ReadsCommonWordOnServer(const std::string& sql);

// A whole-archive count as above ("select count(1) [as x] from newstab|clsnewstab"
// naming only the keyword, the kind and the category), in either engine's text,
// reading the kept counts; "" for any other statement.
std::string PlanKeptCount(const std::string& sql);

// A count as above whose conditions also bound dtime by values that name no column
// ("dtime>now()-15" as a server's text writes it), reading the counts per day of a
// server (postgres/pg_day_counts.h) for the days wholly inside the bounds and the
// items for the days the bounds cut: the same number as counting every item.
// "" for any other statement.
std::string PlanKeptDayCount(const std::string& sql);

// The newest items of one category ("select <columns> from clsnewstab where clsid=n and
// <kinds, dates, conditions of the item> order by dtime desc nulls last, id desc nulls
// last limit n" as a server's text writes it): the ids of those items found first by a
// walk of the time index that tests the kinds, the dates and the category's keywords on
// the index and reads an item only for its other conditions, then the statement over
// those ids alone; the same rows. "" for any other statement.
std::string PlanServerNewestOfCategory(const std::string& sql);

// One walk of the newest items of a category on a server: a keyword of the category and
// a kind, each a quoted text of the server's.
struct KeywordWalk {
  std::string keyword, kind;
};

// A statement of fewer items (an overview's block) keeps the time walk: it meets few
// items of other keywords before its last, and merged walks would be planned again at
// every run, one text per category.
constexpr unsigned long long kFewestItemsWalkedPerKeyword = 50;

// Where the statement above names its kinds and asks for kFewestItemsWalkedPerKeyword items or more ("newstype='a'", "newstype in ('a','b')"):
// the server's select of the walks per keyword and kind (two columns: the keyword and
// the kind, quoted texts), each keyword and kind once as the server's texts that ignore
// case tell them apart, each kind kept by the statement's kind conditions; "" otherwise.
std::string ServerCategoryWalks(const std::string& sql);

// The same ids as PlanServerNewestOfCategory's, merged newest first from the walks
// `walks` (the rows of ServerCategoryWalks' select): each walk reads one keyword's items
// of one kind on the index of keyword, kind and time, in time order, no further than
// the limit, so the merge meets about as many items as the statement gives instead of
// every item of the time index down to the last one given. "" where there is no walk.
std::string PlanServerNewestOfCategoryByKeyword(const std::string& sql, const std::vector<KeywordWalk>& walks);

}  // namespace fulltext
