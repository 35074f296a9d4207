#include "tests/support/store_layout.h"

#include <algorithm>

#include "common/store/connection.h"
#include "common/store/fulltext_schema.h"

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

std::map<std::string, std::set<std::string>> StoreLayout(Connection& db) {
  std::map<std::string, std::set<std::string>> layout;
  // A file's full-text index and kept counts are the file engine's own (a server
  // searches by scan); their tests are in store_fulltext_test.
  for (const auto& t : db.TableNames())
    if (!IsFulltextObject(t))
      for (const auto& c : db.ColumnNames(t)) layout[Lower(t)].insert(Lower(c));
  for (const auto& i : db.IndexNames())
    if (!IsFulltextObject(i)) layout["index:" + Lower(i)];
  return layout;
}
