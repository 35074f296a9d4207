#include "tests/support/store_layout.h"

#include <algorithm>

#include "common/store/connection.h"
#include "common/store/fulltext_schema.h"
#include "common/store/postgres/pg_day_counts.h"
#include "common/store/postgres/pg_seen_state.h"
#include "common/store/postgres/pg_term_counts.h"
#include "common/store/postgres/pg_word_index.h"

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

std::map<std::string, std::set<std::string>> StoreLayout(Connection& db) {
  std::map<std::string, std::set<std::string>> layout;
  // A file's full-text index and kept counts are the file engine's own; their tests
  // are in store_fulltext_test. A server's readers and their unread items are the
  // server's own; their tests are in store_seen_state_test. So are a server's counts
  // per day (store_server_counts_test) and its index of the items' terms
  // (store_server_words_test).
  for (const auto& t : db.TableNames())
    if (!IsFulltextObject(t) && !IsServerSeenObject(t) && !IsServerDayCountObject(t) &&
        !IsServerTermCountObject(t))
      for (const auto& c : db.ColumnNames(t)) layout[Lower(t)].insert(Lower(c));
  for (const auto& i : db.IndexNames())
    if (!IsFulltextObject(i) && !IsServerSeenObject(i) && !IsServerDayCountObject(i) && !IsServerWordIndexObject(i) &&
        !IsServerTermCountObject(i))
      layout["index:" + Lower(i)];
  return layout;
}
