#include "collector/app/host_states.h"

#include <exception>

#include "common/net/host_courtesy.h"
#include "common/store/connection.h"
#include "common/util/collect_state.h"

void PublishHostStates(Connection& db) {
  for (const HostReport& host : TakeChangedHosts()) {
    CollectState row;
    row.kind = "host";
    row.name = host.host;
    row.state = host.state;
    row.detail = host.detail;
    row.lastOk = host.lastOk;
    row.lastFail = host.lastFail;
    try {
      WriteCollectState(db, row);
      // What the next run needs to go on leaving the host alone.
      db.Execute("update collectstate set failures=" + std::to_string(host.failures) +
                 ",waitsecs=" + std::to_string(host.waitSeconds) +
                 ",waitfrom=" + (host.waitBegan.days == 0 ? std::string("null") : JetDate(host.waitBegan)) +
                 " where kind='host' and name=" + Q(host.host));
    } catch (const std::exception&) {
    }
  }
}

void RestoreHostStates(Connection& db) {
  try {
    for (Recordset rs = db.Open("select name,state,detail,failures,waitsecs,waitfrom,lastok,lastfail from collectstate "
                                "where kind='host' and state<>'ok'");
         !rs.Eof(); rs.Next()) {
      HostReport kept;
      kept.host = rs["name"].AsString();
      kept.state = rs["state"].AsString();
      kept.detail = rs["detail"].AsString();
      kept.failures = rs["failures"].IsNull() ? 0 : rs["failures"].AsInt();
      kept.waitSeconds = rs["waitsecs"].IsNull() ? 0 : rs["waitsecs"].AsInt();
      if (!rs["lastok"].IsNull()) kept.lastOk = rs["lastok"].AsDateTime();
      if (!rs["lastfail"].IsNull()) kept.lastFail = rs["lastfail"].AsDateTime();
      if (!rs["waitfrom"].IsNull()) kept.waitBegan = rs["waitfrom"].AsDateTime();
      RestoreHost(kept);
    }
  } catch (const std::exception&) {
  }
}
