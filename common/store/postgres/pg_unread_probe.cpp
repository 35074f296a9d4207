#include "common/store/postgres/pg_unread_probe.h"

#include <cctype>
#include <string_view>

namespace pgplan {

std::string ProbeUnreadRows(const std::string& sql) {
  const std::string_view s(sql);
  std::string_view table;
  for (std::string_view t : {"newsunread", "blogsunread"}) {
    const std::string head = "select itemid from " + std::string(t) + " where reader='";
    if (s.substr(0, head.size()) == head) table = t;
  }
  if (table.empty()) return "";
  // The reader as a text, a doubled quote inside it kept.
  const size_t open = s.find('\'');
  size_t close = open + 1;
  for (;; ++close) {
    close = s.find('\'', close);
    if (close == std::string_view::npos) return "";
    if (close + 1 < s.size() && s[close + 1] == '\'') {
      ++close;
      continue;
    }
    break;
  }
  const std::string_view reader = s.substr(open, close + 1 - open);
  constexpr std::string_view kIds = " and itemid in (";
  if (s.substr(close + 1, kIds.size()) != kIds || s.back() != ')') return "";
  const std::string_view ids = s.substr(close + 1 + kIds.size(), s.size() - 1 - (close + 1 + kIds.size()));
  if (ids.empty()) return "";
  for (size_t k = 0; k < ids.size(); ++k) {
    const char c = ids[k];
    const bool digit = std::isdigit(static_cast<unsigned char>(c));
    if (!digit && !(c == ',' && k > 0 && k + 1 < ids.size() && ids[k - 1] != ',') && !(c == '-' && (k == 0 || ids[k - 1] == ',')))
      return "";
  }
  // The key holds one row per reader and item, so each distinct id gives at most the
  // one row the statement gives for it. OFFSET 0 keeps the look-up apart from the ids,
  // so that the server cannot turn it back into a read of the whole table.
  return "select unread.itemid from (select distinct wanted from unnest('{" + std::string(ids) +
         "}'::bigint[]) as wanted) as ids cross join lateral (select itemid from " + std::string(table) +
         " where reader=" + std::string(reader) + " and itemid=ids.wanted offset 0) as unread";
}

}  // namespace pgplan
