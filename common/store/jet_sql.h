#pragma once
// Translation of the Jet SQL dialect the programs speak into the dialect of the
// engine a connection speaks: SQLite (the file of one desk) or PostgreSQL (a
// server). Works on UTF-8 text. Quoted texts are tokens of their own and are never
// rewritten.
#include <functional>
#include <string>
#include <string_view>

// The dialects the layer writes; a new engine adds its own and the places in
// jet_sql.cpp that ask for it.
enum class JetTarget { Sqlite, Postgres };

struct JetTranslation {
  enum class Kind {
    Statement,  // run `sql`
    NoOp,       // nothing to do on SQLite (e.g. "alter table ... alter column")
    Refused,    // cannot be done on SQLite; `error` says why
  };
  Kind kind = Kind::Statement;
  std::string sql;        // SQLite text (UTF-8)
  std::string error;      // for Refused
  bool isQuery = false;   // a select
  std::string baseTable;  // the one table of a single-table select, else ""
  // PostgreSQL only: the statement reads the programs' clock (now, date()) as its
  // first parameter, $1, the current time as "yyyy-mm-dd hh:mm:ss".
  bool usesNow = false;
  // The engine's plan holds only for the rows as they were when it was made: `sql` is
  // planned again from `unplanned` before each run (Connection::Translated).
  bool replan = false;
  std::string unplanned;
};

// `isTextColumn` answers whether a bare column name is a text column (decides
// whether '+' concatenates or adds); it may be empty.
JetTranslation TranslateJet(std::string_view jetUtf8, const std::function<bool(std::string_view)>& isTextColumn = {},
                            JetTarget target = JetTarget::Sqlite);

// A Jet date-time literal's content ("2013-9-2", "2013-09-20 14:28") in the stored
// form "yyyy-mm-dd hh:mm:ss"; false when it is no date.
bool NormaliseDateLiteral(std::string_view text, std::string& out);
