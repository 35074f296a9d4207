/*
 * Lists, kills and starts the current user's processes on Linux by reading /proc.
 * ExecutableMatches checks each listed executable against a wanted program, and both killers send
 * SIGKILL to the matches. KillProgramOfFolder keeps only the matches whose ProgramFolderOf equals
 * the canonical folder asked for. StartDetached double-forks and learns of an exec failure through
 * a pipe.
 */
#include "common/platform/processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdlib>

#include "common/text/byte_text.h"
#include "common/util/system.h"

namespace {

// Gives the target of a /proc link, or "" when it cannot be read. The kernel appends " (deleted)"
// when the executable file was replaced or removed, so cutting that suffix keeps the path
// comparable.
std::string ReadLink(const std::string& path) {
  char buf[4096];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string s(buf, n);
  const std::string deleted = " (deleted)";
  if (s.size() > deleted.size() && s.compare(s.size() - deleted.size(), deleted.size(), deleted) == 0)
    s.erase(s.size() - deleted.size());
  return s;
}

// The value of `name` in the environment a process started with; "" when absent.
std::string EnvironmentValue(pid_t pid, const std::string& name) {
  const int fd = open(("/proc/" + std::to_string(pid) + "/environ").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string all;
  char buf[8192];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
  close(fd);
  const std::string prefix = name + "=";
  // The entries are NUL-separated NAME=value pairs. The prefix ends in '=', so
  // "NEWSDESK_HOMEX=..." does not match NEWSDESK_HOME.
  for (size_t at = 0; at < all.size();) {
    const size_t end = all.find('\0', at);
    const std::string entry = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (entry.compare(0, prefix.size(), prefix) == 0) return entry.substr(prefix.size());
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return {};
}

// The folder with symbolic links and "." resolved and one trailing '/'; as given when
// it does not exist.
std::string CanonicalFolder(std::string folder) {
  if (folder.empty()) return folder;
  char resolved[PATH_MAX];
  if (realpath(folder.c_str(), resolved)) folder = resolved;
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

// This reads the other process's own environment, so a copy that started with NEWSDESK_HOME
// belongs to that folder and not to its executable's folder.
std::string ProgramFolderOf(pid_t pid, const std::string& exePath) {
  const std::string home = EnvironmentValue(pid, "NEWSDESK_HOME");
  if (!home.empty()) return CanonicalFolder(home);
  const size_t slash = exePath.find_last_of('/');
  // An unreadable executable gives "", which never equals a non-empty wanted folder, so that
  // process is spared.
  if (slash == std::string::npos) return {};
  return CanonicalFolder(exePath.substr(0, slash + 1));
}

int KillProgramOfFolder(const std::string& name, const std::string& folder) {
  const std::string wanted = CanonicalFolder(folder);
  // An empty name or folder kills nothing, rather than everything.
  if (name.empty() || wanted.empty()) return 0;
  const pid_t self = getpid();
  int count = 0;
  for (const auto& p : ListOwnProcesses()) {
    if (p.pid == self || !ExecutableMatches(p.exePath, p.name, name)) continue;
    if (ProgramFolderOf(p.pid, p.exePath) != wanted) continue;
    if (kill(p.pid, SIGKILL) == 0) ++count;
  }
  RefreshTrayArea();
  return count;
}

std::vector<ProcessInfo> ListOwnProcesses() {
  std::vector<ProcessInfo> list;
  DIR* dir = opendir("/proc");
  if (!dir) return list;
  uid_t me = getuid();
  while (dirent* e = readdir(dir)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    // Only all-digit entries of /proc are processes, so entries such as "self" are skipped.
    if (pid <= 0 || *end != '\0') continue;
    std::string base = std::string("/proc/") + e->d_name;
    struct stat sb{};
    if (stat(base.c_str(), &sb) != 0 || sb.st_uid != me) continue;
    ProcessInfo p;
    p.pid = static_cast<pid_t>(pid);
    p.exePath = ReadLink(base + "/exe");
    // With no '/', as when the path is empty, npos + 1 wraps to 0, so the name is the whole
    // string.
    p.name = p.exePath.substr(p.exePath.find_last_of('/') + 1);
    list.push_back(std::move(p));
  }
  closedir(dir);
  return list;
}

bool ExecutableMatches(const std::string& exePath, const std::string& exeName, const std::string& path) {
  const std::string wanted = bytetext::LowerAsciiText(path);
  const auto slash = wanted.find_last_of('/');
  const std::string wantedName = slash == std::string::npos ? wanted : wanted.substr(slash + 1);
  const std::string name = bytetext::LowerAsciiText(exeName);
  return (!name.empty() && (name == wantedName || name == wanted)) ||
         (!exePath.empty() && bytetext::LowerAsciiText(exePath) == wanted);
}

int KillProcessesByName(const std::string& path, bool includeSelf) {
  if (path.empty()) return 0;
  pid_t self = getpid();
  int count = 0;
  bool killSelf = false;
  for (const auto& p : ListOwnProcesses()) {
    if (!ExecutableMatches(p.exePath, p.name, path)) continue;
    // The caller is only noted here. It is killed last, after the others are signalled and the
    // tray refreshed, because nothing after its own SIGKILL would run.
    if (p.pid == self) {
      killSelf = includeSelf;
      continue;
    }
    if (kill(p.pid, SIGKILL) == 0) ++count;
  }
  RefreshTrayArea();
  if (killSelf) {
    ++count;
    kill(self, SIGKILL);
  }
  return count;
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args) {
  // Everything the child needs is prepared before fork: only async-signal-safe calls follow.
  std::vector<std::string> all;
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A program name without '/' is looked up in PATH by execvp, and one with a '/' is run as given.
  bool search = program.find('/') == std::string::npos;

  int fds[2];
  // The pipe is close-on-exec, so a successful exec closes the grandchild's write end and the
  // parent reads end-of-file. A failure instead writes errno into it.
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    // A new session, then a grandchild that init adopts: no zombie, no controlling terminal.
    close(fds[0]);
    setsid();
    pid_t grandchild = fork();
    if (grandchild != 0) {
      // A failed second fork reports its errno through the pipe, so the parent sees the start as
      // failed.
      if (grandchild < 0) {
        int err = errno;
        (void)!write(fds[1], &err, sizeof err);
      }
      _exit(0);
    }
    sigset_t none;
    sigemptyset(&none);
    // The signal mask inherited from the caller is cleared, so the started program receives every
    // signal.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (search)
      execvp(argv[0], argv.data());
    else
      execv(argv[0], argv.data());
    int err = errno;
    (void)!write(fds[1], &err, sizeof err);
    _exit(127);
  }
  close(fds[1]);
  int status = 0;
  // Reaps the intermediate child, retrying when a signal interrupts the wait.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  // The read blocks until the grandchild execs or writes. The parent's own write end was closed
  // earlier, or end-of-file would never come.
  while ((n = read(fds[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  close(fds[0]);
  return n == 0;  // the pipe closed on a successful exec
}
