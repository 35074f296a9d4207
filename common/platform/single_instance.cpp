#include "common/platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// The user's runtime folder, or a private folder of the user under /tmp.
std::string LockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat sb{};
  if (runtime && *runtime && stat(runtime, &sb) == 0 && S_ISDIR(sb.st_mode) && sb.st_uid == getuid())
    return runtime;
  std::string dir = "/tmp/newsdesk-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  if (lstat(dir.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode) || sb.st_uid != getuid()) return {};
  return dir;
}

}  // namespace

std::string SingleInstanceLock::Folder() { return LockFolder(); }

SingleInstanceLock::SingleInstanceLock(const std::string& name) {
  std::string folder = LockFolder();
  if (folder.empty()) return;
  std::string path = folder + "/" + name;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return;
  }
  fd_ = fd;
}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) close(fd_);
}
