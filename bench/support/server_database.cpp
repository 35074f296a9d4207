#include "bench/support/server_database.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/support/timing.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/store_location.h"
#include "common/store/upgrade_schema.h"

namespace bench {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "server database: %s\n", what.c_str());
  std::exit(1);
}

void Exec(PGconn* pg, const std::string& sql) {
  PGresult* res = PQexec(pg, sql.c_str());
  const ExecStatusType status = PQresultStatus(res);
  PQclear(res);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(sql + ": " + PQerrorMessage(pg));
}

// Whether the database keeps counts of the items in `table` (newstab_counts:
// common/store/postgres/pg_kept_counts.h; newstab_daycounts: pg_day_counts.h).
bool KeepsCounts(PGconn* pg, const std::string& table) {
  PGresult* res = PQexec(pg, ("SELECT to_regclass('" + table + "') IS NOT NULL").c_str());
  const bool keeps = PQresultStatus(res) == PGRES_TUPLES_OK && PQgetvalue(res, 0, 0)[0] == 't';
  PQclear(res);
  return keeps;
}

// One table's rows from the file into the server, in COPY's text form.
void CopyTable(sqlite3* file, PGconn* pg, const std::string& table, const std::vector<std::string>& columns) {
  std::string list;
  for (const auto& c : columns) list += (list.empty() ? "" : ",") + c;
  PGresult* copy = PQexec(pg, ("COPY " + table + "(" + list + ") FROM STDIN").c_str());
  const bool copying = PQresultStatus(copy) == PGRES_COPY_IN;
  PQclear(copy);
  if (!copying) Fail(table + ": " + PQerrorMessage(pg));
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(file, ("SELECT " + list + " FROM " + table).c_str(), -1, &st, nullptr) != SQLITE_OK)
    Fail(sqlite3_errmsg(file));
  std::string chunk;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
      if (i) chunk += '\t';
      if (sqlite3_column_type(st, i) == SQLITE_NULL) {
        chunk += "\\N";
        continue;
      }
      const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      for (const char* c = p; *c; ++c) {
        if (*c == '\\') chunk += "\\\\";
        else if (*c == '\t') chunk += "\\t";
        else if (*c == '\n') chunk += "\\n";
        else if (*c == '\r') chunk += "\\r";
        else chunk += *c;
      }
    }
    chunk += '\n';
    if (chunk.size() > (1 << 20)) {
      if (PQputCopyData(pg, chunk.data(), static_cast<int>(chunk.size())) != 1) Fail(PQerrorMessage(pg));
      chunk.clear();
    }
  }
  sqlite3_finalize(st);
  if (!chunk.empty() && PQputCopyData(pg, chunk.data(), static_cast<int>(chunk.size())) != 1) Fail(PQerrorMessage(pg));
  if (PQputCopyEnd(pg, nullptr) != 1) Fail(PQerrorMessage(pg));
  PGresult* res = PQgetResult(pg);
  const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
  PQclear(res);
  while ((res = PQgetResult(pg))) PQclear(res);
  if (!ok) Fail(table + ": " + PQerrorMessage(pg));
}

}  // namespace

void EnsureServerFilled(const std::string& filled, const std::string& conninfo) {
  {
    Connection server(StoreLocation{"", conninfo});
    if (!UpgradeSchema(server, [](const std::string& m) { Fail(GbkToUtf8(m)); })) Fail("upgrade");
    if (server.Scalar("select count(1) from newstab").raw() != Value(0).raw()) return;
  }
  std::printf("filling the server database from %s ...\n", filled.c_str());
  sqlite3* file = nullptr;
  if (sqlite3_open_v2(filled.c_str(), &file, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Fail("cannot open " + filled);
  PGconn* pg = PQconnectdb(conninfo.c_str());
  if (PQstatus(pg) != CONNECTION_OK) Fail(PQerrorMessage(pg));
  PQsetClientEncoding(pg, "UTF8");
  struct Table {
    const char* name;
    std::vector<std::string> columns;
  };
  const Table tables[] = {
      {"clstab", {"clsid", "cls", "iord"}},
      {"keystrings", {"id", "keyword", "clsid", "isvalid", "source", "cjdt1", "cjdt2", "cjdt3"}},
      {"OrderTop", {"id", "TopName", "iord"}},
      {"OrderPage", {"id", "webname", "website", "topid", "isvalid", "cjfs", "cjdt"}},
      {"newstab", {"id", "keyid", "keyword", "title", "bt", "dtime", "nrzy", "url", "source", "cjdate", "nr", "zt",
                   "newstype", "userdefine", "tzid", "tzkey"}},
      {"blogstab", {"id", "keyid", "title", "dtime", "nrzy", "url", "source", "cjdate", "zt"}},
  };
  // The item tables' indexes are dropped while the rows go in and made again after
  // (sorting once is far faster than keeping them up to date row by row).
  std::vector<std::string> indexes;
  PGresult* found = PQexec(pg,
                           "SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema() AND "
                           "tablename IN ('newstab','blogstab') AND indexname NOT IN (SELECT conname FROM "
                           "pg_constraint)");
  if (PQresultStatus(found) != PGRES_TUPLES_OK) Fail(PQerrorMessage(pg));
  std::vector<std::string> names;
  for (int r = 0; r < PQntuples(found); ++r) {
    names.push_back(PQgetvalue(found, r, 0));
    indexes.push_back(PQgetvalue(found, r, 1));
  }
  PQclear(found);
  const Took took = Time([&] {
    Exec(pg, "SET maintenance_work_mem='256MB'");
    Exec(pg, "BEGIN");
    for (const auto& name : names) Exec(pg, "DROP INDEX \"" + name + "\"");
    // So are the triggers of the kept counts, which are counted once afterwards.
    Exec(pg, "ALTER TABLE newstab DISABLE TRIGGER USER");
    for (const Table& t : tables) {
      Exec(pg, std::string("DELETE FROM ") + t.name);
      CopyTable(file, pg, t.name, t.columns);
      const std::string key = t.columns[0];
      Exec(pg, std::string("SELECT setval(pg_get_serial_sequence('") + t.name + "','" + key + "'), (SELECT max(" +
                   key + ") FROM " + t.name + "))");
    }
    // The index of the items' terms is left to the next schema upgrade, which the
    // search benchmark times.
    for (const auto& statement : indexes)
      if (statement.find("newsdesk_terms") == std::string::npos) Exec(pg, statement);
    Exec(pg, "ALTER TABLE newstab ENABLE TRIGGER USER");
    if (KeepsCounts(pg, "newstab_counts")) {
      Exec(pg, "DELETE FROM newstab_counts");
      Exec(pg,
           "INSERT INTO newstab_counts(keyword,newstype,n) SELECT keyword,newstype,count(*) FROM newstab "
           "GROUP BY keyword,newstype");
    }
    if (KeepsCounts(pg, "newstab_daycounts")) {
      Exec(pg, "DELETE FROM newstab_daycounts");
      Exec(pg,
           "INSERT INTO newstab_daycounts(keyword,newstype,itemday,n) SELECT keyword,newstype,"
           "date_trunc('day',dtime),count(*) FROM newstab WHERE dtime IS NOT NULL GROUP BY 1,2,3");
    }
    Exec(pg, "COMMIT");
    Exec(pg, "VACUUM (ANALYZE)");
  });
  std::printf("filled in %.1f s (copy, indexes, then VACUUM (ANALYZE))\n", took.wallMs / 1000);
  PQfinish(pg);
  sqlite3_close(file);
}

std::string ServerArgument(int& argc, char** argv) {
  std::string conninfo;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--server=", 9) == 0)
      conninfo = argv[i] + 9;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  return conninfo;
}

}  // namespace bench
