#pragma once
// Reading what can still be read out of a damaged database file into a new one.
// SQLite's own shell recovers best ("sqlite3", its ".recover" command: every page
// that still holds rows gives them back), where its library has the page reader
// that needs; otherwise the rows are read table by table, by rowid, jumping over
// the damaged pages, into a file made from the damaged file's own schema.
#include <string>

// Writes the readable rows of `damaged` into a new file `target` (which must not
// exist) and checks it. Throws std::runtime_error (nothing readable, no room).
void RecoverReadableRows(const std::string& damaged, const std::string& target);
