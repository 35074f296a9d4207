#include "client/app/collector_control.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "common/platform/processes.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/util/system.h"

std::string CollectorPath() { return ProgramFile("gleanery"); }

// Only the collector of this program folder: another copy of the product on the same
// machine keeps its own.
void StopCollector() { KillProgramOfFolder("gleanery", ProgramFolder()); }

void StartCollectorNow() {
  try {
    StopCollector();
    StartDetached(CollectorPath());
  } catch (const std::exception&) {
  }
  RefreshTrayArea();
}

void StartCollector() { std::thread([] { StartCollectorNow(); }).detach(); }

void EndAllClients() {
  KillProcessesByName(ExecutablePath());
  // No destructors: the steps registered with at_quick_exit tidy up, then the process ends.
  std::quick_exit(0);
}

bool CollectorLooksStuck(Connection& db, DateTime now) {
  auto rs = db.Open("select  lastdt from cjzt");
  if (rs.Eof()) throw std::runtime_error("no heartbeat row");
  DateTime last;
  if (!ParseDateTime(rs["lastdt"].AsString(), last)) throw std::runtime_error("unreadable heartbeat");
  return std::llround((now.days - last.days) * 86400.0) > 600;
}
