#include "common/util/collect_state.h"

#include "common/platform/clock.h"
#include "common/store/connection.h"

namespace {

std::string DateOrNull(DateTime t) { return t.days == 0 ? std::string("null") : JetDate(t); }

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
  s.at = Now();
  const std::string where = " where kind=" + Q(s.kind) + " and name=" + Q(s.name);
  const std::string values = "state=" + Q(s.state) + ",detail=" + Q(s.detail) + ",lastok=" + DateOrNull(s.lastOk) +
                             ",lastfail=" + DateOrNull(s.lastFail) + ",dt=" + JetDate(s.at);
  if (db.Execute("update collectstate set " + values + where) > 0) return;
  db.Execute("insert into collectstate(kind,name,state,detail,lastok,lastfail,dt) values(" + Q(s.kind) + "," +
             Q(s.name) + "," + Q(s.state) + "," + Q(s.detail) + "," + DateOrNull(s.lastOk) + "," +
             DateOrNull(s.lastFail) + "," + JetDate(s.at) + ")");
}

bool ReadCollectState(Connection& db, const std::string& kind, const std::string& name, CollectState& out) {
  Recordset rs = db.Open("select * from collectstate where kind=" + Q(kind) + " and name=" + Q(name));
  if (rs.Eof()) return false;
  out = FromRow(rs);
  return true;
}

std::vector<CollectState> ReadCollectStates(Connection& db, const std::string& kind) {
  std::vector<CollectState> out;
  for (Recordset rs = db.Open("select * from collectstate where kind=" + Q(kind) + " order by name"); !rs.Eof();
       rs.Next())
    out.push_back(FromRow(rs));
  return out;
}
