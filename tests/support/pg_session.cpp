/*
 * Connects afresh with libpq on each call and closes the connection before returning; a failed
 * connection gives 0 or false rather than an error.
 */
#include "tests/support/pg_session.h"

#include <libpq-fe.h>

#include <cstdlib>

int TerminateSessions(const std::string& conninfo, const std::string& statementStart) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    PQfinish(conn);
    return 0;
  }
  // Matched with LIKE, so a % or _ inside statementStart also acts as a wildcard; the query skips
  // its own session and other databases.
  const std::string pattern = statementStart + "%";
  const char* params[] = {pattern.c_str()};
  PGresult* res = PQexecParams(conn,
                               "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                               "WHERE datname = current_database() AND pid <> pg_backend_pid() AND query LIKE $1",
                               1, nullptr, params, nullptr, nullptr, 0);
  const int ended = PQresultStatus(res) == PGRES_TUPLES_OK ? std::atoi(PQgetvalue(res, 0, 0)) : 0;
  PQclear(res);
  PQfinish(conn);
  return ended;
}

bool RunAsAdministrator(const std::string& conninfo, const std::string& sql) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  bool ran = false;
  if (PQstatus(conn) == CONNECTION_OK) {
    PGresult* res = PQexec(conn, sql.c_str());
    // Only a command result counts, so a statement that returns rows reports false.
    ran = PQresultStatus(res) == PGRES_COMMAND_OK;
    PQclear(res);
  }
  PQfinish(conn);
  return ran;
}
