#include "common/store/shipped_layout.h"

#include <sstream>
#include <string>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/upgrade_schema.h"

void RunStatements(Connection& db, std::string_view utf8Text) {
  std::istringstream in{std::string(utf8Text)};
  std::string line, statement;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line.compare(first, 2, "--") == 0) continue;
    statement += (statement.empty() ? "" : "\n") + line;
    if (line.back() == ';') {
      statement.pop_back();
      db.Execute(Utf8ToGbk(statement));
      statement.clear();
    }
  }
  if (!statement.empty()) db.Execute(Utf8ToGbk(statement));
}

void MakeShippedLayout(Connection& db) {
  RunStatements(db, kShippedSchemaSql);
  std::string failure;
  if (!UpgradeSchema(db, [&](const std::string& m) { failure = m; })) throw StoreError(failure);
  RunStatements(db, kStarterRowsSql);
}
