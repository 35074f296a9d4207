#include "tests/support/store_layout.h"

#include <algorithm>

#include "common/store/connection.h"

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

std::map<std::string, std::set<std::string>> StoreLayout(Connection& db) {
  std::map<std::string, std::set<std::string>> layout;
  for (const auto& t : db.TableNames())
    for (const auto& c : db.ColumnNames(t)) layout[Lower(t)].insert(Lower(c));
  for (const auto& i : db.IndexNames()) layout["index:" + Lower(i)];
  return layout;
}
