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
// True when a process with this executable (full path and file name) is the program
// `path`: its file name equals, ignoring ASCII case, the file-name part of `path` or
// the whole `path`, or its full path equals `path`.
bool ExecutableMatches(const std::string& exePath, const std::string& exeName, const std::string& path);
// Terminates (SIGKILL) every process of the current user whose executable matches
// `path` (a file name or a path, see ExecutableMatches), except the caller unless
// `includeSelf`; then refreshes the tray area. Returns how many were signalled.
int KillProcessesByName(const std::string& path, bool includeSelf = false);
// The program folder a process of the current user works in: its NEWSDESK_HOME when
// set, else the folder of its executable; with a trailing '/', "" when unreadable.
std::string ProgramFolderOf(pid_t pid, const std::string& exePath);
// Terminates (SIGKILL) the processes of the current user running the program of that
// file name (ignoring ASCII case) for the program folder `folder`, never the caller;
// a copy of the program working in another folder is left alone. Returns how many
// were signalled.
int KillProgramOfFolder(const std::string& name, const std::string& folder);
// Starts the program detached (new session, no wait); false when it cannot be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& args = {});
