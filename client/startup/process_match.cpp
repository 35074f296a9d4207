#include "client/startup/process_match.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "common/platform/processes.h"
#include "common/util/system.h"

namespace {
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : static_cast<char>(c);
  });
  return s;
}
}  // namespace

bool ExecutableMatches(const std::string& exePath, const std::string& exeName, const std::string& path) {
  const std::string wanted = Lower(path);
  const auto slash = wanted.find_last_of('/');
  const std::string wantedName = slash == std::string::npos ? wanted : wanted.substr(slash + 1);
  const std::string name = Lower(exeName);
  return (!name.empty() && (name == wantedName || name == wanted)) ||
         (!exePath.empty() && Lower(exePath) == wanted);
}

bool KillProcessesByPath(const std::string& path) {
  bool last = false;
  const pid_t self = getpid();
  for (const auto& p : ListOwnProcesses()) {
    if (p.pid == self || !ExecutableMatches(p.exePath, p.name, path)) continue;
    last = kill(p.pid, SIGKILL) == 0;
  }
  RefreshTrayArea();
  return last;
}
