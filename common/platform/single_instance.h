#pragma once
// The client runs once per user: an exclusive flock on a lock file named after
// the mutex ("hkOneCopy") in the user's runtime folder.
#include <string>

class SingleInstanceLock {
 public:
  explicit SingleInstanceLock(const std::string& name);
  ~SingleInstanceLock();
  // False when another process holds the lock.
  bool Acquired() const { return fd_ >= 0; }
  // The user's own folder that holds the lock (runtime folder, or a private
  // folder under /tmp); empty when there is none.
  static std::string Folder();

 private:
  int fd_ = -1;
};
