#include "common/store/day_terms_index.h"

#include <sqlite3.h>

#include <cstdint>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/value.h"

namespace dayterms {

namespace {

// What the index reads of the row X: "<yyyymmdd>\x01<kind>\x01<bt>\x01<title>", the day empty
// where dtime does not begin with a real date ("dx" in newstab_fts: date() alone lets
// "2026-02-30" through, with a modifier it works the day out). The separators keep the
// terms of bt and title apart, as the main index does by columns.
std::string TextOf(const std::string& row) {
  const std::string dtime = row + ".dtime";
  return "case when typeof(" + dtime + ")='text' and date(substr(" + dtime + ",1,10),'+0 days')=substr(" + dtime +
         ",1,10) then substr(" + dtime + ",1,4)||substr(" + dtime + ",6,2)||substr(" + dtime +
         ",9,2) else '' end||char(1)||coalesce('='||lower(" + row + ".newstype),'')||char(1)||coalesce(" + row + ".bt,'')||char(1)||coalesce(" + row + ".title,'')";
}

const std::string kView = std::string(kIndex) + "_items";

// Rows indexed per step of the build (progress is reported between steps).
constexpr std::int64_t kStep = 20000;

void Run(Connection& db, const std::string& utf8) { db.Execute(Utf8ToGbk(utf8)); }

std::int64_t Number(Connection& db, const std::string& sql) {
  const Value v = db.Scalar(Utf8ToGbk(sql));
  const auto* n = std::get_if<std::int64_t>(&v.raw());
  return n ? *n : 0;
}

}  // namespace

void Build(Connection& db, const std::string& items, const FulltextProgress& progress) {
  const std::string index = kIndex;
  Drop(db);
  Run(db, "create view " + kView + " as select id," + TextOf("newstab") + " as dayterms from newstab");
  Run(db, "create virtual table " + index + " using fts5(dayterms, content='" + kView +
              "', content_rowid='id', tokenize='cjkdaybigram', detail=none, columnsize=0)");
  Run(db, "insert into " + index + "(" + index + ", rank) values('automerge', 16)");
  const std::int64_t first = Number(db, "select min(id) from newstab");
  const std::int64_t last = Number(db, "select max(id) from newstab");
  const std::int64_t total = Number(db, "select count(1) from newstab");
  const bool tell = progress && total > 0;
  std::int64_t done = 0;
  for (std::int64_t from = first - 1; total > 0 && from < last; from += kStep) {
    if (tell) progress(done, total);
    const std::string range = "id>" + std::to_string(from) + " and id<=" + std::to_string(from + kStep);
    done += Number(db, "select count(1) from newstab where " + range);
    Add(db, range + " and " + items);
  }
  if (total > 0) Run(db, "insert into " + index + "(" + index + ") values('optimize')");
  if (tell) progress(total, total);
}

bool Current(Connection& db) {
  // Read off the catalogue directly (a check, not a statement of the upgrade).
  sqlite3_stmt* st = nullptr;
  const std::string sql = "select (select count(1) from sqlite_master where name='" + std::string(kIndex) +
                          "')+(select count(1) from sqlite_master where name='" + kView + "' and sql like '%newstype%')";
  const bool current = db.Handle() && sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
                       sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 2;
  sqlite3_finalize(st);
  return current;
}

void Drop(Connection& db) {
  Run(db, std::string("drop table if exists ") + kIndex);
  Run(db, "drop view if exists " + kView);
}

std::string RemoveStatement(const std::string& row, const std::string& held) {
  const std::string index = kIndex;
  return "insert into " + index + "(" + index + ",rowid,dayterms) select 'delete'," + row + ".id," + TextOf(row) +
         " where " + held + ";";
}

std::string Vocabulary(sqlite3* db) {
  const std::string name = std::string(kIndex) + "_vocab";
  const std::string sql = "CREATE VIRTUAL TABLE IF NOT EXISTS temp." + name + " USING fts5vocab(main, " + kIndex + ", row)";
  return db && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? "temp." + name : "";
}

void Add(Connection& db, const std::string& items) {
  Run(db, std::string("insert into ") + kIndex + "(rowid,dayterms) select id,dayterms from " + kView + " where " + items);
}

}  // namespace dayterms
