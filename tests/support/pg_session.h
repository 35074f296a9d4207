#pragma once
// Looking at and ending a server's sessions from outside the programs, as an
// administrator would (pg_stat_activity, pg_terminate_backend): tests of a lost
// connection. Plain libpq, beside the store.
#include <string>

// Ends every other session of the database `conninfo` names whose last statement
// began with `statementStart` (e.g. "LISTEN"); returns how many were ended.
int TerminateSessions(const std::string& conninfo, const std::string& statementStart);

// Runs `sql` (the server's own dialect, untranslated) on the database `conninfo`
// names, as an administrator would; returns whether it ran. For what the store's
// statements do not say, e.g. a trigger that refuses a row.
bool RunAsAdministrator(const std::string& conninfo, const std::string& sql);
