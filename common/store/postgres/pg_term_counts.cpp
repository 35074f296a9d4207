#include "common/store/postgres/pg_term_counts.h"

#include <strings.h>

#include <chrono>
#include <mutex>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/postgres/pg_function_text.h"
#include "common/store/write_transaction.h"

namespace {

void Run(Connection& db, const std::string& utf8) { db.Execute(Utf8ToGbk(utf8)); }

// The lock that keeps one program at a time adding terms or folding rows.
const char* const kUpkeepLock = "1852078963";

// A row of an item (`row`: old or new) for every kept term it holds in its title or
// its text, each tested as the searches test it: the column lower-cased, the term
// found in it (a NULL column holds nothing). `sign` is -1 for the item as it was, 1
// for the item as it is.
std::string RowsOf(const std::string& row, const std::string& sign) {
  const std::string inTitle = "coalesce(strpos(lbt,k.term::text)<>0 or strpos(ltitle,k.term::text)<>0,false)";
  const std::string inText = "coalesce(strpos(lbt,k.term::text)<>0 or strpos(lnrzy,k.term::text)<>0,false)";
  return "lbt := lower(" + row + ".bt); ltitle := lower(" + row + ".title); lnrzy := lower(" + row + ".nrzy); " +
         "insert into newstab_termcounts(term,newstype,itemday,titles,texts,folded) "
         "select x.term," + row + ".newstype,date_trunc('day'," + row + ".dtime)," + sign +
         "*x.titles," + sign + "*x.texts,0 from (select k.term," + inTitle + "::int as titles," + inText +
         "::int as texts from newstab_keptwords k) as x where x.titles<>0 or x.texts<>0; ";
}

// Items without a date have no rows: no date window holds them.
const std::string kKeep =
    "declare lbt text; ltitle text; lnrzy text; "
    "begin "
    "if tg_op <> 'INSERT' and old.dtime is not null then " + RowsOf("old", "-1") + "end if; "
    "if tg_op <> 'DELETE' and new.dtime is not null then " + RowsOf("new", "1") + "end if; "
    "return null; "
    "end";

const char* const kEmptied = "begin delete from newstab_termcounts; return null; end";

// A term is added in three steps, the writers going on meanwhile:
// 1. newsdesk_add_terms lists the terms (of a comma-separated list: Chinese characters
//    only, not listed yet) as not ready; from its commit on, every statement that
//    changes an item writes the item's rows for them;
// 2. newsdesk_wait_writers waits for the transactions that changed items before that
//    commit (they may have passed the terms over) and lets the writers on at once;
// 3. newsdesk_count_term counts the term in every item, in one statement that also
//    removes the term's rows that statement sees: those of changes the count already
//    holds. Rows of changes committed later stay and add to it. Then the term is ready.
const char* const kAddTerms = R"(
declare added int;
begin
  insert into newstab_keptwords(term, ready)
    select distinct w, 0 from unnest(string_to_array($1, ',')) as w
    where w ~ '^[一-鿿]+$' and not exists (select 1 from newstab_keptwords k where k.term = w);
  get diagnostics added = row_count;
  return added;
end)";

const char* const kWaitWriters = "begin lock table newstab in share mode; return 0; end";

// Every item is read once (a term most items hold is on nearly every page; the
// index of terms would find it on every page and no faster).
const char* const kCountTerm = R"(
begin
  perform pg_advisory_xact_lock(LOCK);
  with gone as (delete from newstab_termcounts where term = $1 returning 1)
  insert into newstab_termcounts(term,newstype,itemday,titles,texts,folded)
    select $1, newstype, itemday, sum(titles), sum(texts), 1 from (
      select newstype, date_trunc('day', dtime) as itemday,
             coalesce(strpos(lower(bt),$1)<>0 or strpos(lower(title),$1)<>0,false)::int as titles,
             coalesce(strpos(lower(bt),$1)<>0 or strpos(lower(nrzy),$1)<>0,false)::int as texts
        from newstab where dtime is not null) as x
    where titles<>0 or texts<>0 group by newstype, itemday;
  update newstab_keptwords set ready = 1 where term = $1;
  return 1;
end)";

// The rows written since the last fold, added into one row per key; by one program at
// a time, none waiting for it. Writers go on inserting meanwhile: rows they commit
// later are not seen here and stay for the next fold.
const char* const kFold = R"(
declare done int := 0;
begin
  if not pg_try_advisory_xact_lock(LOCK) then return 0; end if;
  with gone as (delete from newstab_termcounts where folded=0 returning term,newstype,itemday,titles,texts)
  insert into newstab_termcounts as c(term,newstype,itemday,titles,texts,folded)
    select term, newstype, itemday, sum(titles), sum(texts), 1 from gone
      group by term, newstype, itemday
    on conflict (term,newstype,itemday) where folded=1
      do update set titles = c.titles + excluded.titles, texts = c.texts + excluded.texts;
  get diagnostics done = row_count;
  return done;
end)";

// The terms held by at least a share ($2) of the newest items ($1), most held first:
// each Chinese character of their titles (bt and title) and each pair of neighbours,
// counted once per item.
const char* const kCommonTerms = R"(
select term from (
  select distinct s.id, substr(s.t, g.i, g.w) as term
    from (select id, lower(coalesce(bt, '')) || ' ' || lower(coalesce(title, '')) as t
            from newstab order by id desc limit $1) as s,
         lateral (select i, w from generate_series(1, length(s.t)) as i, (values (1), (2)) as v(w)) as g) as held
  where term ~ '^[一-鿿]+$'
  group by term
  having count(1) >= $2 * least($1, (select count(1) from newstab))
  order by count(1) desc)";

std::string WithLock(std::string body) {
  for (size_t at; (at = body.find("LOCK)")) != std::string::npos;) body.replace(at, 4, kUpkeepLock);
  return body;
}

bool HasTable(Connection& db, const char* name) {
  for (const auto& table : db.TableNames())
    if (strcasecmp(table.c_str(), name) == 0) return true;
  return false;
}

bool HasColumn(Connection& db, const char* table, const char* name) {
  for (const auto& column : db.ColumnNames(table))
    if (strcasecmp(column.c_str(), name) == 0) return true;
  return false;
}

// The newest items' share of the archive that picks the common terms at the upgrade.
constexpr int kSample = 20000;
constexpr double kCommonShare = 0.01;
// At most so many of them, those most held first: every kept term costs each insert a
// test of the item's texts, and the upgrade a test of every stored item.
constexpr size_t kMostTerms = 64;

}  // namespace

void UpgradeServerTermCounts(Connection& db) {
  const bool present = HasTable(db, "newstab_termcounts");
  const bool byKeyword = present && HasColumn(db, "newstab_termcounts", "keyword");
  if (present && !byKeyword) return;
  {
    WriteTransaction tx(db);
    if (byKeyword) {
      // Counts kept per keyword too, by an earlier build: its rows are dropped and
      // every kept term is counted again by the collectors' upkeep. The triggers go
      // first: dropping them waits for the writers under way, and the writers after
      // this commit write the rows of the new form.
      Run(db, "drop trigger if exists newstab_termcounts_keep on newstab");
      Run(db, "drop trigger if exists newstab_termcounts_change on newstab");
      Run(db, "drop trigger if exists newstab_termcounts_emptied on newstab");
      Run(db, "drop view if exists clsnewstab_termcounts");
      Run(db, "drop table newstab_termcounts");
      Run(db, "update newstab_keptwords set ready=0");
    } else {
      Run(db, "create table newstab_keptwords(term nvarchar(20) primary key, ready int)");
    }
    Run(db, "create table newstab_termcounts(term nvarchar(20), newstype nvarchar(100), itemday datetime, "
            "titles int, texts int, folded int)");
    Run(db, "create index newstab_termcounts_term on newstab_termcounts(term,itemday)");
    Run(db, "create unique index newstab_termcounts_key on newstab_termcounts(term,newstype,itemday) "
            "nulls not distinct where folded=1");
    const std::string make = "create or replace function ";
    Run(db, make + "newstab_termcounts_keep() returns trigger language plpgsql as " + QuotedFunctionBody(kKeep));
    Run(db, make + "newstab_termcounts_emptied() returns trigger language plpgsql as " + QuotedFunctionBody(kEmptied));
    Run(db, make + "newsdesk_add_terms(text) returns int language plpgsql as " + QuotedFunctionBody(kAddTerms));
    Run(db, make + "newsdesk_wait_writers() returns int language plpgsql as " + QuotedFunctionBody(kWaitWriters));
    Run(db, make + "newsdesk_count_term(text) returns int language plpgsql as " + QuotedFunctionBody(WithLock(kCountTerm)));
    Run(db, make + "newsdesk_common_terms(int, float8) returns setof text language sql stable as " +
                QuotedFunctionBody(kCommonTerms));
    Run(db, make + "newsdesk_fold_termcounts() returns int language plpgsql as " + QuotedFunctionBody(WithLock(kFold)));
    Run(db, "create trigger newstab_termcounts_keep after insert or delete on newstab for each row execute function "
            "newstab_termcounts_keep()");
    // A change of what the counts read (compared as stored: citext would take a change
    // of case for none).
    Run(db, "create trigger newstab_termcounts_change after update of bt,title,nrzy,newstype,dtime on newstab "
            "for each row when (old.bt::text is distinct from new.bt::text or old.title::text is distinct from "
            "new.title::text or old.nrzy::text is distinct from new.nrzy::text or old.newstype::text is distinct "
            "from new.newstype::text or old.dtime is distinct from new.dtime) execute function "
            "newstab_termcounts_keep()");
    Run(db, "create trigger newstab_termcounts_emptied after truncate on newstab for each statement execute "
            "function newstab_termcounts_emptied()");
    tx.Commit();
  }
  if (byKeyword) return;
  std::vector<std::string> terms = CommonServerTerms(db, kSample, kCommonShare);
  if (terms.size() > kMostTerms) terms.resize(kMostTerms);
  ListServerTerms(db, terms);
}

int ListServerTerms(Connection& db, const std::vector<std::string>& terms) {
  std::string list;
  for (const auto& term : terms) {
    if (term.find_first_of(",'") != std::string::npos) continue;
    list += (list.empty() ? "" : ",") + term;
  }
  if (list.empty()) return 0;
  WriteTransaction tx(db);
  const Value n = db.Scalar(Utf8ToGbk("select newsdesk_add_terms('" + list + "')"));
  tx.Commit();
  return n.isInteger() ? static_cast<int>(std::get<std::int64_t>(n.raw())) : 0;
}

int BuildServerTerms(Connection& db, int most) {
  std::vector<std::string> waiting;
  for (Recordset rs = db.Open("select term from newstab_keptwords where ready=0 order by term"); !rs.Eof(); rs.Next())
    waiting.push_back(rs.FieldAt(0).AsString());
  if (waiting.empty()) return 0;
  if (static_cast<int>(waiting.size()) > most) waiting.resize(most);
  {
    WriteTransaction tx(db);
    db.Scalar("select newsdesk_wait_writers()");
    tx.Commit();
  }
  for (const auto& term : waiting) {
    WriteTransaction tx(db);
    db.Scalar("select newsdesk_count_term('" + term + "')");
    tx.Commit();
  }
  return static_cast<int>(waiting.size());
}

int KeepServerTerms(Connection& db, const std::vector<std::string>& terms) {
  const int added = ListServerTerms(db, terms);
  BuildServerTerms(db, 1 << 30);
  return added;
}

std::vector<std::string> CommonServerTerms(Connection& db, int sample, double share) {
  std::vector<std::string> terms;
  if (!HasTable(db, "newstab_keptwords")) return terms;
  const std::string sql =
      "select newsdesk_common_terms(" + std::to_string(sample) + "," + std::to_string(share) + ")";
  for (Recordset rs = db.Open(Utf8ToGbk(sql)); !rs.Eof(); rs.Next()) terms.push_back(GbkToUtf8(rs.FieldAt(0).AsString()));
  return terms;
}

int UpkeepServerTermCounts(Connection& db) {
  if (!HasTable(db, "newstab_termcounts")) return 0;
  if (const int built = BuildServerTerms(db, 1)) return built;
  static std::mutex mutex;
  static std::chrono::steady_clock::time_point last{};
  {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mutex);
    if (last != std::chrono::steady_clock::time_point{} && now - last < std::chrono::minutes(1)) return 0;
    last = now;
  }
  WriteTransaction tx(db);
  const Value folded = db.Scalar("select newsdesk_fold_termcounts()");
  tx.Commit();
  return folded.isInteger() ? static_cast<int>(std::get<std::int64_t>(folded.raw())) : 0;
}

bool IsServerTermCountObject(std::string_view name) {
  for (const char* prefix : {"newstab_termcounts", "newstab_keptwords"})
    if (name.size() >= std::string_view(prefix).size() &&
        strncasecmp(name.data(), prefix, std::string_view(prefix).size()) == 0)
      return true;
  return false;
}
