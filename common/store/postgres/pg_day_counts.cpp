#include "common/store/postgres/pg_day_counts.h"

#include <strings.h>

#include <string>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/write_transaction.h"

namespace {

void Run(Connection& db, const std::string& utf8) { db.Execute(Utf8ToGbk(utf8)); }

// The row of an item (`row`: old or new), as the unique key compares it. With a keyword
// and a kind the key's index finds it; a missing one needs "is not distinct from".
std::string RowOf(const char* row, bool exact) {
  const std::string r = row;
  const std::string day = "itemday=date_trunc(''day''," + r + ".dtime)";
  if (exact) return "keyword=" + r + ".keyword and newstype=" + r + ".newstype and " + day;
  return "keyword is not distinct from " + r + ".keyword and newstype is not distinct from " + r + ".newstype and " +
         day;
}

std::string Remove(bool exact) {
  return "update newstab_daycounts set n=n-1 where " + RowOf("old", exact) + "; " +
         "delete from newstab_daycounts where " + RowOf("old", exact) + " and n=0; ";
}

// Items without a date have no row: no date window holds them. The rows of one
// keyword, kind and day are one row however the keyword's case is written (the
// columns compare ignoring case, as the items' columns do), and two writers adding the
// first item of a day share it ("on conflict").
const std::string kKeep =
    "create function newstab_daycounts_keep() returns trigger language plpgsql as '"
    "begin "
    "if tg_op <> ''INSERT'' and old.dtime is not null then "
    "if old.keyword is not null and old.newstype is not null then " +
    Remove(true) + "else " + Remove(false) +
    "end if; "
    "end if; "
    "if tg_op <> ''DELETE'' and new.dtime is not null then "
    "insert into newstab_daycounts(keyword,newstype,itemday,n) "
    "values(new.keyword,new.newstype,date_trunc(''day'',new.dtime),1) "
    "on conflict (keyword,newstype,itemday) do update set n=newstab_daycounts.n+1; "
    "end if; "
    "return null; "
    "end'";

}  // namespace

void UpgradeServerDayCounts(Connection& db) {
  for (const auto& table : db.TableNames())
    if (strcasecmp(table.c_str(), "newstab_daycounts") == 0) return;
  WriteTransaction tx(db);
  Run(db, "create table newstab_daycounts(keyword nvarchar(255), newstype nvarchar(100), itemday datetime, n int)");
  Run(db, "create unique index newstab_daycounts_key on newstab_daycounts(keyword,newstype,itemday) nulls not distinct");
  Run(db, kKeep);
  Run(db, "create trigger newstab_daycounts_keep after insert or delete or update of keyword,newstype,dtime on newstab "
          "for each row execute function newstab_daycounts_keep()");
  Run(db, "insert into newstab_daycounts(keyword,newstype,itemday,n) select keyword,newstype,date_trunc('day',dtime),"
          "count(1) from newstab where dtime is not null group by keyword,newstype,date_trunc('day',dtime)");
  Run(db, "create view clsnewstab_daycounts as select clstab.cls, keystrings.keyword, clstab.clsid, "
          "newstab_daycounts.newstype, newstab_daycounts.itemday, newstab_daycounts.n from (keystrings inner join "
          "clstab on keystrings.clsid = clstab.clsid) inner join newstab_daycounts on keystrings.keyword = "
          "newstab_daycounts.keyword");
  tx.Commit();
}

bool IsServerDayCountObject(std::string_view name) {
  for (const char* prefix : {"newstab_daycounts", "clsnewstab_daycounts"})
    if (name.size() >= std::string_view(prefix).size() &&
        strncasecmp(name.data(), prefix, std::string_view(prefix).size()) == 0)
      return true;
  return false;
}
