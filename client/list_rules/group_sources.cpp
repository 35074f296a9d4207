#include "client/list_rules/group_sources.h"

#include <vector>

#include "common/store/connection.h"
#include "common/store/write_transaction.h"

namespace {

bool Names(const std::string& list, const std::string& group) {
  std::size_t from = 0;
  while (from <= list.size()) {
    const std::size_t comma = list.find(',', from);
    const std::size_t end = comma == std::string::npos ? list.size() : comma;
    if (list.compare(from, end - from, group) == 0) return true;
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return false;
}

}  // namespace

bool AnyKeywordCollectsFrom(Connection& conn, const std::string& group) {
  // The collector's own test of a keyword's sources (a part of the list, as it is there).
  return !conn.Open("select id from keystrings where isvalid=true and instr(','+source+','," + Q(group) + ")>0").Eof();
}

int AddGroupToKeywords(Connection& conn, const std::string& group, int clsid) {
  struct Change {
    int id;
    std::string source;
  };
  std::vector<Change> changes;
  Recordset rs = conn.Open("select id,source from keystrings" +
                           (clsid > 0 ? " where clsid=" + std::to_string(clsid) : std::string()));
  for (; !rs.Eof(); rs.Next()) {
    const std::string source = rs["source"].AsString();
    if (Names(source, group)) continue;
    changes.push_back({rs["id"].AsInt(), source.empty() ? group : source + "," + group});
  }
  WriteTransaction transaction(conn);
  for (const Change& c : changes)
    conn.Execute("update keystrings set source=" + Q(c.source) + " where id=" + std::to_string(c.id));
  transaction.Commit();
  return static_cast<int>(changes.size());
}
