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
  // The holder removes the file before it lets go; a process that opened the file
  // just before that could lock the removed file. So the lock counts only when the
  // locked file is still the one under the name; otherwise it tries again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return;
    }
    struct stat held{}, named{};
    if (fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd;
      path_ = std::move(path);
      return;
    }
    close(fd);
  }
}

void SingleInstanceLock::Release() {
  if (fd_ < 0) return;
  // Removed while still locked, so nobody can take the lock on a file about to vanish.
  unlink(path_.c_str());
  close(fd_);
  fd_ = -1;
}

SingleInstanceLock::~SingleInstanceLock() { Release(); }
