#include "common/util/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

// One lock per file path: appends to the same file never interleave.
std::mutex& LockFor(const std::string& path) {
  static std::mutex guard;
  static std::map<std::string, std::unique_ptr<std::mutex>> locks;
  std::lock_guard lock(guard);
  auto& m = locks[path];
  if (!m) m = std::make_unique<std::mutex>();
  return *m;
}

}  // namespace

void AppendLog(const std::string& path, const std::string& line) {
  std::lock_guard lock(LockFor(path));
  FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  std::string text = line + "\r\n";
  size_t written = std::fwrite(text.data(), 1, text.size(), f);
  int closed = std::fclose(f);
  if (written != text.size() || closed != 0) throw std::runtime_error("cannot write " + path);
}
