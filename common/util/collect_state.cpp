/*
 * Keeps one row per kind and name in the collectstate table. WriteCollectState stamps the time and
 * updates the row, inserting only when no row was updated. The readers map each row back through
 * FromRow.
 */
#include "common/util/collect_state.h"

#include "common/platform/clock.h"
#include "common/store/connection.h"

namespace {

// A zero-day date is stored as NULL, and FromRow leaves NULL columns untouched, so such a field
// comes back with CollectState's own default.
Value DateOrNull(DateTime t) { return t.days == 0 ? Value() : Value(t); }

CollectState FromRow(const Recordset& rs) {
  CollectState s;
  s.kind = rs["kind"].AsString();
  s.name = rs["name"].AsString();
  s.state = rs["state"].AsString();
  s.detail = rs["detail"].AsString();
  if (!rs["lastok"].IsNull()) s.lastOk = rs["lastok"].AsDateTime();
  if (!rs["lastfail"].IsNull()) s.lastFail = rs["lastfail"].AsDateTime();
  if (!rs["dt"].IsNull()) s.at = rs["dt"].AsDateTime();
  return s;
}

}  // namespace

void WriteCollectState(Connection& db, CollectState s) {
  // s is taken by value, so the caller's copy keeps its own time.
  s.at = Now();
  // Bound values: the two texts are translated once for all the rows and their changes.
  if (db.Execute("update collectstate set state=?,detail=?,lastok=?,lastfail=?,dt=? where kind=? and name=?",
                 {s.state, s.detail, DateOrNull(s.lastOk), DateOrNull(s.lastFail), s.at, s.kind, s.name}) > 0)
    return;
  db.Execute("insert into collectstate(kind,name,state,detail,lastok,lastfail,dt) values(?,?,?,?,?,?,?)",
             {s.kind, s.name, s.state, s.detail, DateOrNull(s.lastOk), DateOrNull(s.lastFail), s.at});
}

bool ReadCollectState(Connection& db, const std::string& kind, const std::string& name, CollectState& out) {
  Recordset rs = db.Open("select * from collectstate where kind=" + Q(kind) + " and name=" + Q(name));
  // Eof straight after Open means no row matched. When several rows match, only the first is read.
  if (rs.Eof()) return false;
  out = FromRow(rs);
  return true;
}

std::vector<CollectState> ReadCollectStates(Connection& db, const std::string& kind) {
  std::vector<CollectState> out;
  // Ordered by name, so the states of a kind come back sorted.
  for (Recordset rs = db.Open("select * from collectstate where kind=" + Q(kind) + " order by name"); !rs.Eof();
       rs.Next())
    out.push_back(FromRow(rs));
  return out;
}
