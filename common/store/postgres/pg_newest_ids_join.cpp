#include "common/store/postgres/pg_newest_ids_join.h"

#include <string_view>

namespace pgplan {

std::string JoinNewestIds(const std::string& sql) {
  static constexpr std::string_view kArray = "id = ANY (ARRAY(SELECT walk.id FROM ";
  const size_t at = sql.find(kArray);
  if (at == std::string::npos) return sql;
  // The ")" that closes ARRAY(, outside texts and brackets, then the one closing ANY (.
  const size_t open = at + std::string_view("id = ANY (ARRAY").size();
  int depth = 0;
  for (size_t k = open; k < sql.size(); ++k) {
    if (sql[k] == '\'') {
      const size_t close = sql.find('\'', k + 1);
      if (close == std::string::npos) return sql;
      k = close;
    } else if (sql[k] == '(') {
      ++depth;
    } else if (sql[k] == ')' && --depth == 0) {
      if (k + 1 >= sql.size() || sql[k + 1] != ')') return sql;
      // the ids' select as it was, its "(" and ")" now those of IN
      return sql.substr(0, at) + "id IN " + sql.substr(open, k + 1 - open) + sql.substr(k + 2);
    }
  }
  return sql;
}

bool ReadsNewestIds(const std::string& sql) {
  return sql.find("id IN (SELECT walk.id FROM ") != std::string::npos;
}

}  // namespace pgplan
