#include "common/store/postgres/pg_seen_state.h"

#include <strings.h>

#include <unordered_set>

#include "common/store/connection.h"

namespace {

const char* UnreadTable(ItemTable table) { return table == ItemTable::News ? "newsunread" : "blogsunread"; }

// "1,2,3" of ids [from, from + n).
std::string IdList(const std::vector<std::int64_t>& ids, std::size_t from, std::size_t n) {
  std::string list;
  for (std::size_t i = from; i < from + n && i < ids.size(); ++i) {
    if (i > from) list += ',';
    list += std::to_string(ids[i]);
  }
  return list;
}

// The database user of the connection.
std::string ReaderOfConnection(Connection& db) {
  Recordset rs = db.Open("select current_user as reader");
  return rs.Eof() ? std::string() : rs.FieldAt(0).AsString();
}

// In-lists of at most this many ids per statement.
constexpr std::size_t kIdsPerStatement = 500;

}  // namespace

PgSeenState::PgSeenState(Connection& db, const std::string& reader) : db_(db) {
  std::string name = reader;
  if (name.empty()) name = ReaderOfConnection(db_);
  reader_ = Q(name);
  // A reader new to the desk starts with the items nobody has seen yet; from then on
  // the trigger gives them every item stored new.
  if (db_.Execute("insert into deskreader(reader) values(" + reader_ + ") on conflict do nothing") == 1) {
    db_.Execute("insert into newsunread(reader,itemid,dtime,newstype,keyword) select " + reader_ +
                ",id,dtime,newstype,keyword from newstab where zt=0 on conflict do nothing");
    db_.Execute("insert into blogsunread(reader,itemid,dtime) select " + reader_ +
                ",id,dtime from blogstab where zt=0 on conflict do nothing");
  }
}

std::string PgSeenState::NewCondition(ItemTable table) {
  return std::string("id in (select itemid from ") + UnreadTable(table) + " where reader=" + reader_ + ")";
}

std::string PgSeenState::NewConditionWithin(ItemTable table, int days) {
  // The unread row keeps its item's dtime (an item's dtime never changes), so the
  // window bounds the unread rows read, not only the items they are joined to.
  return std::string("id in (select itemid from ") + UnreadTable(table) + " where reader=" + reader_ +
         " and dtime>now-" + std::to_string(days) + ")";
}

std::string PgSeenState::NewNewsRows(int days, bool categorised) {
  const std::string window = "reader=" + reader_ + " and dtime>now-" + std::to_string(days);
  if (!categorised) return "(select keyword,newstype,dtime from newsunread where " + window + ") as newnews";
  return "(select keystrings.keyword,u.newstype,u.dtime from newsunread u inner join keystrings on "
         "keystrings.keyword=u.keyword inner join clstab on keystrings.clsid=clstab.clsid where u." +
         window + ") as newnews";
}

std::vector<bool> PgSeenState::NewAmong(ItemTable table, const std::vector<std::int64_t>& ids,
                                        std::vector<bool> storedNew) {
  std::unordered_set<std::int64_t> unread;
  for (std::size_t from = 0; from < ids.size(); from += kIdsPerStatement) {
    Recordset rs = db_.Open(std::string("select itemid from ") + UnreadTable(table) + " where reader=" + reader_ +
                            " and itemid in (" + IdList(ids, from, kIdsPerStatement) + ")");
    for (; !rs.Eof(); rs.Next()) unread.insert(rs.FieldAt(0).AsInt64());
  }
  storedNew.assign(ids.size(), false);
  for (std::size_t i = 0; i < ids.size(); ++i) storedNew[i] = unread.count(ids[i]) > 0;
  return storedNew;
}

void PgSeenState::MarkSeen(ItemTable table, const std::vector<std::int64_t>& ids) {
  for (std::size_t from = 0; from < ids.size(); from += kIdsPerStatement) {
    const std::string list = IdList(ids, from, kIdsPerStatement);
    db_.Execute(std::string("delete from ") + UnreadTable(table) + " where reader=" + reader_ + " and itemid in (" +
                list + ")");
    // Seen by someone at the desk (only rows still unseen: a row written again costs).
    db_.Execute(std::string("update ") + ItemTableName(table) + " set zt=1 where zt=0 and id in (" + list + ")");
  }
}

void PgSeenState::ClearNew(ItemTable table, std::string_view condition) {
  std::string mine = std::string("delete from ") + UnreadTable(table) + " where reader=" + reader_;
  std::string shared = std::string("update ") + ItemTableName(table) + " set zt=1 where zt=0";
  if (!condition.empty()) {
    mine += std::string(" and itemid in (select id from ") + ItemTableName(table) + " where " +
            std::string(condition) + ")";
    shared += " and " + std::string(condition);
  }
  db_.Execute(mine);
  db_.Execute(shared);
}

namespace {

bool Has(const std::vector<std::string>& names, const char* name) {
  for (const auto& n : names)
    if (strcasecmp(n.c_str(), name) == 0) return true;
  return false;
}

}  // namespace

void UpgradeServerSeenState(Connection& db) {
  // Asks only the catalogue, so that a current database gets no statement. The
  // readers come first, each item table's index of unread rows by window last: a run
  // that failed half-way is repeated whole (every statement may run again).
  if (!Has(db.TableNames(), "deskreader")) {
    db.Execute("create table if not exists deskreader(reader nvarchar(100) not null)");
    db.Execute("create unique index if not exists deskreader_key on deskreader(reader)");
  }
  const auto indexes = db.IndexNames();
  for (ItemTable table : {ItemTable::News, ItemTable::Subscription}) {
    const bool news = table == ItemTable::News;
    const std::string unread = UnreadTable(table), items = ItemTableName(table);
    if (Has(indexes, (unread + "_window").c_str()) && (!news || Has(indexes, "newsunread_counted"))) continue;
    db.Execute("create table if not exists " + unread + "(reader nvarchar(100) not null, itemid int not null " +
               "references " + items + "(id) on delete cascade, dtime datetime)");
    // Unread rows kept before they carried their item's dtime get it.
    if (!Has(db.ColumnNames(unread), "dtime")) {
      db.Execute("alter table " + unread + " add COLUMN dtime datetime");
      db.Execute("update " + unread + " set dtime=(select dtime from " + items + " where " + items + ".id=" +
                 unread + ".itemid) where dtime is null");
    }
    // A news item's unread rows keep its newstype and keyword, which the counts filter
    // and group by.
    if (news && !Has(db.ColumnNames(unread), "newstype")) {
      db.Execute("alter table newsunread add COLUMN newstype nvarchar(100)");
      db.Execute("alter table newsunread add COLUMN keyword nvarchar(255)");
      db.Execute("update newsunread set newstype=newstab.newstype, keyword=newstab.keyword from newstab where "
                 "newstab.id=newsunread.itemid");
    }
    // The reader's unread items: the marks, the seen ones taken away.
    db.Execute("create unique index if not exists " + unread + "_key on " + unread + "(reader,itemid)");
    // Every item stored new is unread for every reader of the desk; one statement
    // storing many items gives them all at once.
    db.Execute("create or replace function " + items + "_unread() returns trigger language plpgsql as 'begin " +
               "insert into " + unread + (news ? "(reader,itemid,dtime,newstype,keyword) select r.reader, a.id, a.dtime, "
                                                  "a.newstype, a.keyword from added a, "
                                                : "(reader,itemid,dtime) select r.reader, a.id, a.dtime from added a, ") +
               "deskreader r where coalesce(a.zt,0)=0 on conflict do nothing; return null; end'");
    db.Execute("drop trigger if exists " + items + "_unread on " + items);
    db.Execute("create trigger " + items + "_unread after insert on " + items +
               " referencing new table as added for each statement execute function " + items + "_unread()");
    // The item's columns that a count filters and joins by, beside its id: a count
    // finds each of the reader's unread items in this index alone, never in the wide
    // table (PostgreSQL's partial index of zt=0 no longer serves it).
    db.Execute("create index if not exists " + unread + "_itemrow on " + items + "(id) include (dtime," +
               (table == ItemTable::News ? "newstype,keyword)" : "keyid)"));
    // The item's rows, for the cascade of the purge.
    db.Execute("create index if not exists " + unread + "_item on " + unread + "(itemid)");
    // The reader's unread items of a window (the count, the pop-up), read from the
    // index alone.
    db.Execute("create index if not exists " + unread + "_window on " + unread + "(reader,dtime) include (itemid)");
    if (!news) continue;
    // A batch edit of the items' newstype or keyword (the management windows) changes
    // their unread rows too; an item's other columns (dtime among them) never change.
    db.Execute("create or replace function newstab_unreadkinds() returns trigger language plpgsql as 'begin "
               "update newsunread set newstype=new.newstype, keyword=new.keyword where itemid=new.id; "
               "return null; end'");
    db.Execute("drop trigger if exists newstab_unreadkinds on newstab");
    db.Execute("create trigger newstab_unreadkinds after update of newstype,keyword on newstab for each row when "
               "(old.newstype is distinct from new.newstype or old.keyword is distinct from new.keyword) "
               "execute function newstab_unreadkinds()");
    // The reader's new news of a window with what the counts filter and group by,
    // read from the index alone.
    db.Execute("create index if not exists newsunread_counted on newsunread(reader,dtime) include "
               "(newstype,keyword)");
  }
}

bool IsServerSeenObject(std::string_view name) {
  for (const char* prefix : {"newsunread", "blogsunread", "deskreader"})
    if (name.size() >= std::string_view(prefix).size() &&
        strncasecmp(name.data(), prefix, std::string_view(prefix).size()) == 0)
      return true;
  return false;
}
