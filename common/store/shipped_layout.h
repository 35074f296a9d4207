#pragma once
// The layout and rows a new database ships with (data/schema.sql, the schema
// upgrade, data/starter_rows.sql): the build's news.mdb is made from them, and so is
// a server database that its administrator created empty.
#include <string_view>

class Connection;

// The texts of data/schema.sql and data/starter_rows.sql (UTF-8), built in.
extern const char* const kShippedSchemaSql;
extern const char* const kStarterRowsSql;

// Runs every statement of a text in the programs' dialect (UTF-8): statements end
// with ';' at the end of a line, lines starting with "--" are comments. Throws StoreError.
void RunStatements(Connection& db, std::string_view utf8Text);

// The first layout, the schema upgrade and the starter rows, on an empty database.
// Throws StoreError.
void MakeShippedLayout(Connection& db);
