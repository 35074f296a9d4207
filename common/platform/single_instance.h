#pragma once
// The client runs once per user: an exclusive flock on a lock file named after
// the mutex ("hkOneCopy") in the user's runtime folder. The holder removes the file
// when it lets go, so no lock files pile up in that folder.
#include <string>

class SingleInstanceLock {
 public:
  explicit SingleInstanceLock(const std::string& name);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
  // False when another process holds the lock.
  bool Acquired() const { return fd_ >= 0; }
  // Removes the lock file and lets go of the lock (also done on destruction);
  // for programs that end without running destructors.
  void Release();
  // The user's own folder that holds the lock (runtime folder, or a private
  // folder under /tmp); empty when there is none.
  static std::string Folder();

 private:
  int fd_ = -1;
  std::string path_;
};
