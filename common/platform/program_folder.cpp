#include "common/platform/program_folder.h"

#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace {
std::mutex mutex;
std::string folder;

std::string WithSlash(std::string f) {
  if (f.empty() || f.back() != '/') f += '/';
  return f;
}
}  // namespace

std::string ExecutablePath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, n) : std::string();
}

std::string ProgramFolder() {
  std::lock_guard lock(mutex);
  if (folder.empty()) {
    const char* home = std::getenv("NEWSDESK_HOME");
    if (home && *home) {
      folder = WithSlash(home);
    } else {
      std::string exe = ExecutablePath();
      folder = WithSlash(exe.substr(0, exe.find_last_of('/')));
    }
  }
  return folder;
}

std::string InProgramFolder(const std::string& name) { return ProgramFolder() + name; }

void SetProgramFolder(const std::string& f) {
  std::lock_guard lock(mutex);
  folder = WithSlash(f);
  setenv("NEWSDESK_HOME", folder.c_str(), 1);
}
