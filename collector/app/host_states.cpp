#include "collector/app/host_states.h"

#include <exception>
#include <map>
#include <mutex>
#include <string>

#include "common/net/host_courtesy.h"
#include "common/store/connection.h"
#include "common/util/collect_state.h"

namespace {

// The newest report of each host not yet written, by host.
struct Waiting {
  std::mutex mutex;
  std::map<std::string, HostReport> byHost;
};
Waiting& Unwritten() {
  static Waiting waiting;
  return waiting;
}

}  // namespace

void PublishHostStates(Connection& db) {
  Waiting& waiting = Unwritten();
  std::lock_guard<std::mutex> lock(waiting.mutex);
  for (HostReport& host : TakeChangedHosts()) waiting.byHost[host.host] = std::move(host);
  for (auto it = waiting.byHost.begin(); it != waiting.byHost.end();) {
    const HostReport& host = it->second;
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
      db.Execute("update collectstate set failures=?,waitsecs=?,waitfrom=? where kind='host' and name=?",
                 {host.failures, host.waitSeconds, host.waitBegan.days == 0 ? Value() : Value(host.waitBegan),
                  host.host});
    } catch (const std::exception&) {
      return;  // the store takes nothing now: this and the rest wait for the next call
    }
    it = waiting.byHost.erase(it);
  }
}

std::size_t WaitingHostStates() {
  std::lock_guard<std::mutex> lock(Unwritten().mutex);
  return Unwritten().byHost.size();
}

void ForgetWaitingHostStates() {
  std::lock_guard<std::mutex> lock(Unwritten().mutex);
  Unwritten().byHost.clear();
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
