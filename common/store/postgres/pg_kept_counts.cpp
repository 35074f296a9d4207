#include "common/store/postgres/pg_kept_counts.h"

#include <strings.h>

#include <string>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/write_transaction.h"

namespace {

void Run(Connection& db, const std::string& utf8) { db.Execute(Utf8ToGbk(utf8)); }

// One row per keyword and kind as the items' columns compare them (ignoring ASCII
// case; items without keyword or kind have a row too), so that any condition on these
// two columns is as true of a count row as of each item it counts. The key is unique
// and the trigger adds by "on conflict", so that two writers adding the first item
// of a keyword and kind at once still make one row.
const char* const kKeep =
    "create function newstab_counts_keep() returns trigger language plpgsql as '"
    "begin "
    "if tg_op <> ''INSERT'' then "
    "if old.keyword is not null and old.newstype is not null then "
    "update newstab_counts set n=n-1 where keyword=old.keyword and newstype=old.newstype; "
    "else "
    "update newstab_counts set n=n-1 where keyword is not distinct from old.keyword "
    "and newstype is not distinct from old.newstype; "
    "end if; "
    "end if; "
    "if tg_op <> ''DELETE'' then "
    "insert into newstab_counts(keyword,newstype,n) values(new.keyword,new.newstype,1) "
    "on conflict (keyword,newstype) do update set n=newstab_counts.n+1; "
    "end if; "
    "return null; "
    "end'";

}  // namespace

void UpgradeServerCounts(Connection& db) {
  for (const auto& table : db.TableNames())
    if (strcasecmp(table.c_str(), "newstab_counts") == 0) return;
  WriteTransaction tx(db);
  Run(db, "create table newstab_counts(keyword nvarchar(255), newstype nvarchar(100), n int)");
  Run(db, "create unique index newstab_counts_key on newstab_counts(keyword,newstype) nulls not distinct");
  Run(db, kKeep);
  Run(db, "create trigger newstab_counts_keep after insert or delete or update of keyword,newstype on newstab "
          "for each row execute function newstab_counts_keep()");
  Run(db, "insert into newstab_counts(keyword,newstype,n) select keyword,newstype,count(1) from newstab group by "
          "keyword,newstype");
  Run(db, "create view clsnewstab_counts as select clstab.cls, keystrings.keyword, clstab.clsid, "
          "newstab_counts.newstype, newstab_counts.n from (keystrings inner join clstab on keystrings.clsid = "
          "clstab.clsid) inner join newstab_counts on keystrings.keyword = newstab_counts.keyword");
  tx.Commit();
}
