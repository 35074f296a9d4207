/*
 * Controls the collector executable gleanery in the program folder by killing the processes that
 * run from its path and starting it again detached. StartCollector does this on a detached thread.
 * EndAllClients kills this program's processes and then exits.
 */
#include "client/collector_control.h"

#include <signal.h>
#include <unistd.h>

#include <thread>

#include "client/startup/process_match.h"
#include "common/platform/processes.h"
#include "common/platform/program_folder.h"
#include "common/util/system.h"

namespace {
std::string CollectorPath() { return InProgramFolder("gleanery"); }
}  // namespace

void StopCollector() { KillProcessesByPath(CollectorPath()); }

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
  KillProcessesByPath(ExecutablePath());
  _exit(0);
}
