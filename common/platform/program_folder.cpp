#include "common/platform/program_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

// Where an installed copy keeps its shipped files, seen from its executables'
// folder; the build passes the relation between the two install folders.
#ifndef NEWSDESK_SHARE_FROM_PROGRAMS
#define NEWSDESK_SHARE_FROM_PROGRAMS "../../share/newsdesk"
#endif

std::mutex mutex;
std::string folder;
bool inUserFolder = false;

std::string WithSlash(std::string f) {
  if (f.empty() || f.back() != '/') f += '/';
  return f;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// The shipped folder of an installed copy, or empty when the executables do not
// stand in an installed layout.
std::string InstalledShare() {
  std::error_code ec;
  const auto share = std::filesystem::weakly_canonical(ExecutableFolder() + NEWSDESK_SHARE_FROM_PROGRAMS, ec);
  if (ec || !Exists((share / "news.mdb").string())) return {};
  return WithSlash(share.string());
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

std::string OwnOrElse(const std::string& name, const std::string& otherFolder) {
  const std::string own = InProgramFolder(name);
  return Exists(own) ? own : otherFolder + name;
}

}  // namespace

std::string ExecutablePath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, n) : std::string();
}

std::string ExecutableFolder() {
  const std::string exe = ExecutablePath();
  return WithSlash(exe.substr(0, exe.find_last_of('/')));
}

std::string UserDataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const std::string base = data && *data == '/' ? std::string(data) : HomeFolder() + "/.local/share";
  return WithSlash(base) + "newsdesk/";
}

std::string ShippedFolder() {
  static const std::string shipped = [] {
    const std::string share = InstalledShare();
    return share.empty() ? ExecutableFolder() : share;
  }();
  return shipped;
}

std::string ProgramFolder() {
  std::lock_guard lock(mutex);
  if (folder.empty()) {
    const char* home = std::getenv("NEWSDESK_HOME");
    const std::string exeFolder = ExecutableFolder();
    if (home && *home) {
      folder = WithSlash(home);
    } else if (ShippedFolder() == exeFolder && access(exeFolder.c_str(), W_OK) == 0) {
      folder = exeFolder;
    } else {
      folder = UserDataFolder();
      inUserFolder = true;
      // Passed on to the collector the client starts, so that both use this folder
      // and the client knows its own collector by it.
      setenv("NEWSDESK_HOME", folder.c_str(), 1);
    }
  }
  return folder;
}

bool InUserFolder() {
  ProgramFolder();
  std::lock_guard lock(mutex);
  return inUserFolder;
}

std::string InProgramFolder(const std::string& name) { return ProgramFolder() + name; }

std::string ProgramFile(const std::string& name) { return OwnOrElse(name, ExecutableFolder()); }

std::string ShippedFile(const std::string& name) { return OwnOrElse(name, ShippedFolder()); }

void SetProgramFolder(const std::string& f) {
  std::lock_guard lock(mutex);
  folder = WithSlash(f);
  inUserFolder = false;
  setenv("NEWSDESK_HOME", folder.c_str(), 1);
}
