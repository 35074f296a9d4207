#pragma once
// Processes of the current user: listing, termination by executable name, detached start.
#include <string>
#include <sys/types.h>
#include <vector>

struct ProcessInfo {
  pid_t pid;
  std::string exePath;   // full path of the executable ("" when unreadable)
  std::string name;      // file name of the executable
};

// Processes of the current user only.
std::vector<ProcessInfo> ListOwnProcesses();
// Terminates (SIGKILL) every process of the current user whose executable file name
// equals `name`, except the caller unless `includeSelf`. Returns how many were signalled.
int KillProcessesByName(const std::string& name, bool includeSelf = false);
// Starts the program detached (new session, no wait); false when it cannot be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& args = {});
