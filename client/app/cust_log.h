#pragma once
// The client's log `cust.log` in the program folder: each line is the message
// immediately followed by the current date-time. Errors of the log are dropped.
#include <string>

void CustLog(const std::string& gbkMessage);
// Deletes cust.log (at each start).
void ResetCustLog();
// Path of cust.log.
std::string CustLogPath();
// The unhandled-error line: the message, one space and the current date-time.
void LogUnhandled(const std::string& gbkMessage);
