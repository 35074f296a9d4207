/*
 * Asks the PostgreSQL server whether its archive still needs the start-up VACUUM, treating every
 * failure as due.
 */
#include "client/maintenance/server_vacuum.h"

#include <libpq-fe.h>

#include "common/core/gbk.h"

namespace {

// greatest skips NULLs, but when both times are NULL it yields NULL. The comparison is then not
// true, so a table never vacuumed or analysed counts as due.
const char* const kDue =
    "SELECT NOT EXISTS (SELECT 1 FROM pg_stat_progress_vacuum v JOIN pg_database d ON d.oid = v.datid "
    "WHERE d.datname = current_database()) "
    "AND NOT EXISTS (SELECT 1 FROM pg_stat_user_tables WHERE relid = 'newstab'::regclass "
    "AND greatest(last_vacuum, last_autovacuum) > now() - make_interval(days => $1::integer) "
    "AND greatest(last_analyze, last_autoanalyze) > now() - make_interval(days => $1::integer))";

}  // namespace

bool ServerVacuumDue(const std::string& conninfo, int days) {
  const std::string utf8 = GbkToUtf8(conninfo);
  const char* keywords[] = {"connect_timeout", "dbname", nullptr};
  const char* values[] = {"10", utf8.c_str(), nullptr};
  // Passing 1 for expand_dbname lets the dbname value be a whole connection string or URI.
  // connect_timeout caps the wait at 10 seconds.
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  // due starts true and changes only on a single-row answer, so a failed connection or query, such
  // as a missing newstab, keeps the VACUUM going.
  bool due = true;
  if (conn && PQstatus(conn) == CONNECTION_OK) {
    const std::string text = std::to_string(days);
    const char* params[] = {text.c_str()};
    PGresult* res = PQexecParams(conn, kDue, 1, nullptr, params, nullptr, nullptr, 0);
    // PostgreSQL returns booleans in text form as 't' or 'f'.
    if (PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1) due = PQgetvalue(res, 0, 0)[0] == 't';
    PQclear(res);
  }
  PQfinish(conn);
  return due;
}
