#include "common/store/fulltext_schema.h"

#include <sqlite3.h>
#include <strings.h>

#include <cctype>

#include <string>
#include <vector>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/day_terms_index.h"
#include "common/store/postgres/pg_term_counts.h"
#include "common/store/store_error.h"
#include "common/store/write_transaction.h"

namespace {

// One indexed table: its index, the columns indexed, and the triggers that keep them.
// An index column that is not a column of the table (`derived`) holds one term worked
// out from the row: the index then reads its rows through a view (`content`) of the
// table's columns and that term.
struct IndexedTable {
  const char* table;
  const char* index;
  const char* columns;  // "bt,title,nrzy,source"
  const char* derived = nullptr;  // "itemday"
  const char* content = nullptr;  // the view holding `derived`
};

// The item's day as one index term, "d20261210" from a dtime of "2026-12-10 ..."; "dx"
// for a dtime that does not begin with a real date written so (or is no text): such an
// item is never counted by its day. (date() alone lets "2026-02-30" through; with a
// modifier it works the day out, "2026-03-02".) X stands for the row.
const char* const kDayTerm =
    "case when typeof(X.dtime)='text' and date(substr(X.dtime,1,10),'+0 days')=substr(X.dtime,1,10) then "
    "'d'||substr(X.dtime,1,4)||substr(X.dtime,6,2)||substr(X.dtime,9,2) else 'dx' end";

const IndexedTable kIndexed[] = {
    {"newstab", "newstab_fts", "bt,title,nrzy,source,newstype", "itemday", "newstab_fts_items"},
    {"blogstab", "blogstab_fts", "title,source"},
};

std::string DayTermOf(const std::string& row) {
  std::string s = kDayTerm;
  for (size_t p; (p = s.find("X.")) != std::string::npos;) s.replace(p, 1, row);
  return s;
}

// Every column the index holds.
std::string IndexColumns(const IndexedTable& t) {
  return std::string(t.columns) + (t.derived ? std::string(",") + t.derived : std::string());
}

// Rows indexed per step of a build (progress is reported between steps).
constexpr std::int64_t kBuildStep = 20000;

bool Has(const std::vector<std::string>& names, const std::string& name) {
  for (const auto& n : names)
    if (strcasecmp(n.c_str(), name.c_str()) == 0) return true;
  return false;
}

// "p.a,p.b" from "a,b".
std::string Prefixed(const std::string& prefix, const std::string& columns) {
  std::string out = prefix;
  for (char c : columns) {
    out += c;
    if (c == ',') out += prefix;
  }
  return out;
}

void Run(Connection& db, const std::string& utf8) { db.Execute(Utf8ToGbk(utf8)); }

// SQLite text run as it is (what the store's dialect has no words for: update ... from).
void Raw(Connection& db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db.Handle(), sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    const std::string message = err ? err : "?";
    sqlite3_free(err);
    throw StoreError(Utf8ToGbk(message + " (" + sql + ")"));
  }
}

std::int64_t Number(Connection& db, const std::string& utf8) {
  const Value v = db.Scalar(Utf8ToGbk(utf8));
  const auto* n = std::get_if<std::int64_t>(&v.raw());
  return n ? *n : 0;
}

// The values of the index columns for a row ("new" or "old" in a trigger).
std::string RowValues(const IndexedTable& t, const std::string& row) {
  std::string values = Prefixed(row + ".", t.columns);
  if (t.derived) values += "," + DayTermOf(row);
  return values;
}

// The tables of an index's pending items: the list of those an id does not tell, and
// the one row holding the id up to which the index holds the items.
std::string PendingOf(const IndexedTable& t) { return PendingTableOf(t.index); }
std::string UptoOf(const IndexedTable& t) { return UptoTableOf(t.index); }

// Whether an item ("old" in a trigger) is in the index and the counts: at or below
// the mark and not listed.
std::string Folded(const IndexedTable& t, const std::string& row) {
  return row + ".id<=(select id from " + UptoOf(t) + ") and not exists (select 1 from " + PendingOf(t) +
         " where id=" + row + ".id)";
}

// "keyword is X.keyword and newstype is X.newstype" for the row X: a count row of the
// item's keyword and kind.
std::string SameKeyAs(const std::string& row) {
  return "keyword is " + row + ".keyword and newstype is " + row + ".newstype";
}

// The day of a count row, and whether the row X's dtime begins with a real day.
std::string DayOf(const std::string& row) { return "substr(" + row + ".dtime,1,10)"; }
std::string Dated(const std::string& row) {
  return "typeof(" + row + ".dtime)='text' and date(" + DayOf(row) + ",'+0 days')=" + DayOf(row);
}

// What a change or delete of an item that is in the index and the counts (`Folded`)
// takes out of the counts: its old keyword, kind and day.
std::string CountsRemove(const IndexedTable& t) {
  const std::string folded = Folded(t, "old");
  const std::string day = SameKeyAs("old") + " and itemday=" + DayOf("old");
  return "update newstab_counts set n=n-1 where " + SameKeyAs("old") + " and " + folded +
         "; update newstab_daycounts set n=n-1 where " + day + " and " + Dated("old") + " and " + folded +
         "; delete from newstab_daycounts where " + day + " and n<=0;";
}

// The triggers that keep the index (and, `withCounts`, the counts of newstab) in step
// with the items. A written item is neither indexed nor counted at once: the index
// and the counts hold the items up to an id (the `_upto` row) except the listed ones
// (`_pending`), and the writer takes the items above that id and the listed ones
// into both in batches (IndexPendingItems), sharing the index's per-term work and
// the counts' per-key work across a batch. Ids only grow (AUTOINCREMENT), so an
// insert writes nothing more; one given an id at or below the mark is listed. An item
// is either in the index and the counts or pending, never both: a change of an
// indexed item takes its old text out of the index (the external content must never
// be told to delete a row it does not hold) and its old keyword, kind and day out of
// the counts, and lists it; a change or delete of a pending item touches only the list.
void MakeTriggers(Connection& db, const IndexedTable& t, bool withCounts) {
  const std::string table = t.table, index = t.index, columns = IndexColumns(t), pending = PendingOf(t);
  const std::string upto = "(select id from " + UptoOf(t) + ")";
  std::string remove = "insert into " + index + "(" + index + ",rowid," + columns + ") select 'delete',old.id," +
                       RowValues(t, "old") + " where " + Folded(t, "old") + ";";
  if (withCounts) remove += " " + CountsRemove(t) + " " + dayterms::RemoveStatement("old", Folded(t, "old"));
  const std::string unlist = "delete from " + pending + " where id=old.id;";
  const std::string list = "insert or ignore into " + pending + "(id) select new.id where new.id<=" + upto + ";";
  const std::string read = std::string(t.columns) + (t.derived ? ",dtime" : "") + ",id" + (withCounts ? ",keyword" : "");
  Run(db, "create trigger " + index + "_insert after insert on " + table + " when new.id<=" + upto + " begin " + list +
              " end");
  Run(db, "create trigger " + index + "_delete after delete on " + table + " begin " + remove + " " + unlist + " end");
  Run(db, "create trigger " + index + "_update after update of " + read + " on " + table + " begin " + remove + " " +
              unlist + " " + list + " end");
}

// The pending list (empty) and the mark: the index holds every item there is now.
void MakePendingTables(Connection& db, const IndexedTable& t) {
  Run(db, "drop table if exists " + PendingOf(t));
  Run(db, "drop table if exists " + UptoOf(t));
  Run(db, "create table " + PendingOf(t) + "(id integer primary key)");
  Run(db, "create table " + UptoOf(t) + "(id integer)");
  Run(db, "insert into " + UptoOf(t) + "(id) select coalesce(max(id),0) from " + t.table);
}

void DropTriggers(Connection& db, const IndexedTable& t) {
  for (const char* trigger : {"_insert", "_delete", "_update"})
    Run(db, "drop trigger if exists " + std::string(t.index) + trigger);
}

void BuildIndex(Connection& db, const IndexedTable& t, const FulltextProgress& progress) {
  const std::string table = t.table, index = t.index, columns = IndexColumns(t);
  const std::string content = t.content ? t.content : t.table;
  WriteTransaction tx(db);
  if (t.content) Run(db, std::string("drop view if exists ") + t.content);
  if (t.content)
    Run(db, "create view " + content + " as select id," + t.columns + "," + DayTermOf(table) + " as " + t.derived +
                " from " + table);
  Run(db, "create virtual table " + index + " using fts5(" + columns + ", content='" + content +
              "', content_rowid='id', tokenize='cjkbigram', detail=column, columnsize=0)");
  // Each batch of pending items adds a segment to the index: merging them 16 at a
  // time, not 4 (FTS5's default), keeps the cost of writing low; a search reads at
  // most a few dozen segments.
  Run(db, "insert into " + index + "(" + index + ", rank) values('automerge', 16)");
  MakePendingTables(db, t);
  MakeTriggers(db, t, false);
  const std::int64_t first = Number(db, "select min(id) from " + table);
  const std::int64_t last = Number(db, "select max(id) from " + table);
  const std::int64_t total = Number(db, "select count(1) from " + table);
  std::int64_t done = 0;
  const bool tell = progress && total > 0;
  for (std::int64_t from = first - 1; total > 0 && from < last; from += kBuildStep) {
    if (tell) progress(done, total);
    done += db.Execute(Utf8ToGbk("insert into " + index + "(rowid," + columns + ") select id," + columns + " from " +
                                 content + " where id>" + std::to_string(from) +
                                 " and id<=" + std::to_string(from + kBuildStep)));
  }
  // The fill leaves segments of every size behind; the first writes after it would
  // merge them bit by bit (an item written then cost several times what it costs
  // later). Merged into one now, they cost the build a few seconds instead.
  if (total > 0) Run(db, "insert into " + index + "(" + index + ") values('optimize')");
  if (tell) progress(total, total);
  tx.Commit();
}

// An index whose triggers indexed each item as it was written (an earlier build) gets
// the pending tables and the triggers above; what it holds stays.
void AddPendingTable(Connection& db, const IndexedTable& t) {
  WriteTransaction tx(db);
  DropTriggers(db, t);
  MakePendingTables(db, t);
  MakeTriggers(db, t, false);
  tx.Commit();
}

// The items of newstab in the index and the counts (fulltext_schema.h), as a condition
// on the table's rows.
std::string FoldedItems() {
  return "id<=(select id from newstab_fts_upto) and id not in (select id from newstab_fts_pending)";
}

// The count rows are keyed by keyword and kind as the items' columns compare them (the
// columns' own collation), so any condition on these two columns is as true of a count
// row as of each item it counts. Items without keyword or kind are counted too. The
// rows count the items in the index (FoldedItems); the triggers of the index keep them
// (MakeTriggers), the writer's batches add the pending items (AddToCounts).
void BuildCounts(Connection& db) {
  Run(db, "create table newstab_counts(keyword nvarchar(255), newstype nvarchar(100), n int)");
  Run(db, "create index newstab_counts_key on newstab_counts(keyword,newstype)");
  Run(db, "insert into newstab_counts(keyword,newstype,n) select keyword,newstype,count(1) from newstab where " +
              FoldedItems() + " group by keyword,newstype");
  // As clsnewstab joins the items to their keyword's category.
  Run(db, "create view clsnewstab_counts as select clstab.cls, keystrings.keyword, clstab.clsid, "
          "newstab_counts.newstype, newstab_counts.n from (keystrings inner join clstab on keystrings.clsid = "
          "clstab.clsid) inner join newstab_counts on keystrings.keyword = newstab_counts.keyword");
}

// The items per keyword, kind and day ("yyyy-mm-dd", the day dtime begins with), for
// the counts of a date window: the days a window holds whole are summed here. An item
// whose dtime does not begin with a real date has no row (such an item is read by the
// count itself). Keyed, compared and kept as newstab_counts; a day left without items
// loses its row, so that a purge of old items leaves no rows behind.
void BuildDayCounts(Connection& db) {
  Run(db, "create table newstab_daycounts(keyword nvarchar(255), newstype nvarchar(100), itemday nvarchar(10), n int)");
  Run(db, "create index newstab_daycounts_key on newstab_daycounts(keyword,newstype,itemday)");
  Run(db, "create index newstab_daycounts_day on newstab_daycounts(itemday)");
  Run(db, "insert into newstab_daycounts(keyword,newstype,itemday,n) select keyword,newstype,substr(dtime,1,10),"
          "count(1) from newstab where " + Dated("newstab") + " and " + FoldedItems() +
          " group by keyword,newstype,substr(dtime,1,10)");
  Run(db, "create view clsnewstab_daycounts as select clstab.cls, keystrings.keyword, clstab.clsid, "
          "newstab_daycounts.newstype, newstab_daycounts.itemday, newstab_daycounts.n from (keystrings inner join "
          "clstab on keystrings.clsid = clstab.clsid) inner join newstab_daycounts on keystrings.keyword = "
          "newstab_daycounts.keyword");
}

// Adds the items of newstab meeting `items` (a condition on its rows) to the counts
// (`sign` 1), or takes them out (-1): the rows of their keys move by how many of them
// each key has, a key new to the counts gets its row, a day left without items loses
// its row. What the triggers did item by item, once per key.
void AddToCounts(Connection& db, const std::string& items, int sign) {
  const char* by = sign > 0 ? "+" : "-";
  auto sameKey = [](const char* table) {
    return std::string(table) + ".keyword is b.keyword and " + table + ".newstype is b.newstype";
  };
  Raw(db, std::string("update newstab_counts set n=newstab_counts.n") + by + "b.n from (select keyword,newstype,"
          "count(1) as n from newstab where " + items + " group by keyword,newstype) as b where " +
          sameKey("newstab_counts"));
  Raw(db, std::string("update newstab_daycounts set n=newstab_daycounts.n") + by + "b.n from (select keyword,newstype,"
          "substr(dtime,1,10) as day,count(1) as n from newstab where (" + items + ") and " + Dated("newstab") +
          " group by keyword,newstype,substr(dtime,1,10)) as b where " + sameKey("newstab_daycounts") +
          " and newstab_daycounts.itemday=b.day");
  if (sign < 0) {
    Raw(db, "delete from newstab_daycounts where n<=0");
    return;
  }
  Raw(db, "insert into newstab_counts(keyword,newstype,n) select keyword,newstype,count(1) from newstab as i where " +
              items + " group by keyword,newstype having not exists (select 1 from newstab_counts where " +
              SameKeyAs("i") + ")");
  Raw(db, "insert into newstab_daycounts(keyword,newstype,itemday,n) select keyword,newstype,substr(dtime,1,10),"
          "count(1) from newstab as i where (" + items + ") and " + Dated("i") +
          " group by keyword,newstype,substr(dtime,1,10) having not exists (select 1 from newstab_daycounts where " +
          SameKeyAs("i") + " and itemday=" + DayOf("i") + ")");
}

// The declared text of a schema object ("" when there is none), read off the catalogue.
std::string DeclaredSql(Connection& db, const char* name) {
  sqlite3* h = db.Handle();
  sqlite3_stmt* st = nullptr;
  std::string declared;
  if (h && sqlite3_prepare_v2(h, "SELECT sql FROM sqlite_master WHERE name=?1", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      declared = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  }
  sqlite3_finalize(st);
  return declared;
}

// An index built before it held every column it holds now (the items' kind, their
// day) is taken out, with its triggers, and built again.
bool OlderIndex(Connection& db, const IndexedTable& t) {
  std::string declared = DeclaredSql(db, t.index);
  if (declared.empty()) return false;
  const std::string columns = "," + IndexColumns(t) + ",";
  for (auto& c : declared) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (size_t from = 1, comma; (comma = columns.find(',', from)) != std::string::npos; from = comma + 1)
    if (declared.find(columns.substr(from, comma - from)) == std::string::npos) return true;
  return false;
}

void DropIndex(Connection& db, const IndexedTable& t) {
  WriteTransaction tx(db);
  const std::string index = t.index;
  DropTriggers(db, t);
  Run(db, "drop table " + index);
  Run(db, "drop table if exists " + PendingOf(t));
  Run(db, "drop table if exists " + UptoOf(t));
  if (t.content) Run(db, std::string("drop view if exists ") + t.content);
  tx.Commit();
}

// The triggers of an earlier build that counted each item in its own transaction:
// the counts they kept hold every item, pending or not.
const char* const kItemCountTriggers[] = {"newstab_counts_insert",        "newstab_counts_delete",
                                          "newstab_counts_update",        "newstab_daycounts_insert",
                                          "newstab_daycounts_delete",     "newstab_daycounts_update_old",
                                          "newstab_daycounts_update_new"};

bool CountsKeptItemByItem(Connection& db) {
  for (const char* trigger : kItemCountTriggers)
    if (!DeclaredSql(db, trigger).empty()) return true;
  return false;
}

// Whether the triggers of newstab's index keep the counts too (and the index of terms
// by day: a file an earlier build upgraded has the counts without it).
bool CountsKeptWithTheIndex(Connection& db) {
  return DeclaredSql(db, "newstab_fts_delete").find("newstab_daycounts") != std::string::npos;
}
bool DayTermsKeptWithTheIndex(Connection& db) {
  return DeclaredSql(db, "newstab_fts_delete").find(dayterms::kIndex) != std::string::npos;
}

// Counts kept with the index count the items the index holds: where the index is
// built again (its pending items start afresh) they go too, and are made again from
// the items with it.
void DropCounts(Connection& db) {
  WriteTransaction tx(db);
  DropTriggers(db, kIndexed[0]);
  Run(db, "drop view if exists clsnewstab_counts");
  Run(db, "drop table if exists newstab_counts");
  Run(db, "drop view if exists clsnewstab_daycounts");
  Run(db, "drop table if exists newstab_daycounts");
  dayterms::Drop(db);
  tx.Commit();
}

// The counts made where missing and kept by the index's triggers from now on, in one
// transaction: counts an earlier build kept item by item lose the pending items (the
// batches add them, as they add them to the index).
void KeepCountsWithTheIndex(Connection& db, bool hasCounts, bool hasDayCounts, const FulltextProgress& progress) {
  WriteTransaction tx(db);
  if (CountsKeptItemByItem(db)) {
    for (const char* trigger : kItemCountTriggers) Run(db, std::string("drop trigger if exists ") + trigger);
    if (hasCounts && hasDayCounts) {
      AddToCounts(db, "id in (" + PendingItemIds("newstab") + ")", -1);
    } else {  // (no earlier build kept one without the other)
      Run(db, "drop view if exists clsnewstab_counts");
      Run(db, "drop table if exists newstab_counts");
      Run(db, "drop view if exists clsnewstab_daycounts");
      Run(db, "drop table if exists newstab_daycounts");
      hasCounts = hasDayCounts = false;
    }
  }
  if (!hasCounts) BuildCounts(db);
  if (!hasDayCounts) BuildDayCounts(db);
  // The index of terms by day holds the same items (built again where it is missing or
  // was not kept by the triggers).
  if (!DayTermsKeptWithTheIndex(db) || !dayterms::Current(db))
    dayterms::Build(db, FoldedItems(), progress);
  DropTriggers(db, kIndexed[0]);
  MakeTriggers(db, kIndexed[0], true);
  tx.Commit();
}

}  // namespace

void UpgradeFulltext(Connection& db, const FulltextProgress& progress) {
  const IndexedTable& items = kIndexed[0];
  auto tables = db.TableNames();
  const bool rebuild = OlderIndex(db, items) || !Has(tables, items.index) || !Has(tables, PendingOf(items)) ||
                       !Has(tables, UptoOf(items));
  if (rebuild && !CountsKeptItemByItem(db) && (Has(tables, "newstab_counts") || Has(tables, "newstab_daycounts")))
    DropCounts(db);
  for (const auto& t : kIndexed)
    if (OlderIndex(db, t)) DropIndex(db, t);
  tables = db.TableNames();
  for (const auto& t : kIndexed) {
    if (!Has(tables, t.index)) BuildIndex(db, t, progress);
    else if (!Has(tables, PendingOf(t)) || !Has(tables, UptoOf(t)))
      AddPendingTable(db, t);
  }
  const bool hasCounts = Has(tables, "newstab_counts"), hasDayCounts = Has(tables, "newstab_daycounts");
  if (!hasCounts || !hasDayCounts || CountsKeptItemByItem(db) || !CountsKeptWithTheIndex(db) ||
      !DayTermsKeptWithTheIndex(db) || !dayterms::Current(db))
    KeepCountsWithTheIndex(db, hasCounts, hasDayCounts, progress);
}

int IndexPendingItems(Connection& db, std::string_view table, int batch) {
  if (db.OnServer() || batch <= 0) return 0;
  sqlite3* h = db.Handle();
  if (!h || !sqlite3_get_autocommit(h)) return 0;
  const IndexedTable* t = nullptr;
  for (const auto& k : kIndexed)
    if (table == k.table) t = &k;
  if (!t) return 0;
  const std::string pending = PendingOf(*t), index = t->index, columns = IndexColumns(*t);
  const std::string content = t->content ? t->content : t->table;
  const std::string upto = "(select id from " + UptoOf(*t) + ")";
  const std::string limit = " order by id limit " + std::to_string(batch) + ")";
  // The last listed item of the batch and its last item above the mark (NULL: none).
  const std::string lastListed = "select max(id) from (select id from " + pending + limit;
  const std::string lastAbove =
      "select max(id) from (select id from " + std::string(t->table) + " where id>" + upto + limit;
  // (Asked before taking the lock: a file without the tables, or with nothing pending,
  // costs the writer nothing.)
  sqlite3_stmt* st = nullptr;
  const std::string any = "select (" + lastListed + ") is not null or (" + lastAbove + ") is not null";
  if (sqlite3_prepare_v2(h, any.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return 0;
  }
  const bool some = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) != 0;
  sqlite3_finalize(st);
  if (!some) return 0;
  // Read again under the lock: another writer may have indexed them meanwhile.
  WriteTransaction tx(db);
  int done = 0;
  const std::string add = "insert into " + index + "(rowid," + columns + ") select id," + columns + " from " + content;
  // The counts kept with the index take the same items in.
  const bool counts = t == &kIndexed[0] && CountsKeptWithTheIndex(db);
  const bool days = counts && DayTermsKeptWithTheIndex(db);
  if (const std::int64_t listed = Number(db, lastListed); listed > 0) {
    const std::string items = "id in (select id from " + pending + " where id<=" + std::to_string(listed) + ")";
    db.Execute(Utf8ToGbk(add + " where " + items));
    if (counts) AddToCounts(db, items, 1);
    if (days) dayterms::Add(db, items);
    done += db.Execute("delete from " + pending + " where id<=" + std::to_string(listed));
  }
  if (const std::int64_t above = Number(db, lastAbove); above > 0) {
    const std::string items = "id>" + upto + " and id<=" + std::to_string(above);
    done += db.Execute(Utf8ToGbk(add + " where " + items));
    if (counts) AddToCounts(db, items, 1);
    if (days) dayterms::Add(db, items);
    db.Execute("update " + UptoOf(*t) + " set id=" + std::to_string(above));
  }
  tx.Commit();
  return done;
}

std::string PendingTableOf(std::string_view index) { return std::string(index) + "_pending"; }
std::string UptoTableOf(std::string_view index) { return std::string(index) + "_upto"; }

std::string PendingItemIds(std::string_view table) {
  const std::string index = std::string(table) + "_fts";
  return "select id from " + PendingTableOf(index) + " union all select id from " + std::string(table) +
         " where id>(select id from " + UptoTableOf(index) + ")";
}

int IndexPendingBatches(Connection& db) {
  // A server indexes as it writes; its counts of common terms are built and folded here.
  if (db.OnServer()) return UpkeepServerTermCounts(db);
  int done = 0;
  for (const auto& t : kIndexed) done += IndexPendingItems(db, t.table);
  return done;
}

std::int64_t IndexAllPendingItems(Connection& db) {
  std::int64_t done = 0;
  for (const auto& t : kIndexed)
    for (int n; (n = IndexPendingItems(db, t.table)) > 0;) done += n;
  return done;
}

bool IsFulltextObject(std::string_view name) {
  for (const char* prefix : {"newstab_fts", "blogstab_fts", "newstab_counts", "clsnewstab_counts", "newstab_daycounts",
                             "clsnewstab_daycounts"})
    if (name.size() >= std::string_view(prefix).size() &&
        strncasecmp(name.data(), prefix, std::string_view(prefix).size()) == 0)
      return true;
  return false;
}
