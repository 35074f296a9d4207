#include "collector/app/server_log.h"

#include <cstdio>
#include <exception>

#include "common/core/datetime.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/util/log.h"

std::string ServerLogPath() { return InProgramFolder("server.log"); }

void ServerLog(const std::string& message) {
  try {
    AppendLog(ServerLogPath(), message + FormatDateTime(Now()));
  } catch (const std::exception&) {
    // a log line that cannot be written is lost, the collector goes on
  }
}

void ResetServerLog() { std::remove(ServerLogPath().c_str()); }
