#include "collector/app/host_states.h"

#include <exception>

#include "common/net/host_courtesy.h"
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
    } catch (const std::exception&) {
    }
  }
}
