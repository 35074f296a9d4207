/*
 * Appends GBK messages to cust.log in the program folder, each followed directly by the current
 * time, and ignores write errors. ResetCustLog deletes the file.
 */
#include "client/app/cust_log.h"

#include <cstdio>

#include "common/core/datetime.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/util/log.h"

std::string CustLogPath() { return InProgramFolder("cust.log"); }

void CustLog(const std::string& gbkMessage) {
  try {
    AppendLog(CustLogPath(), gbkMessage + FormatDateTime(Now()));
  } catch (const std::exception&) {
  }
}

void ResetCustLog() { std::remove(CustLogPath().c_str()); }

void LogUnhandled(const std::string& gbkMessage) { CustLog(gbkMessage + " "); }
