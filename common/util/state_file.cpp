#include "common/util/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

bool PrepareStateFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
  if (fd < 0) return false;
  struct stat sb{};
  bool ok = ::fstat(fd, &sb) == 0;
  if (ok && static_cast<std::size_t>(sb.st_size) < kStateFileBytes) {
    const std::string blanks(kStateFileBytes, ' ');
    ok = ::pwrite(fd, blanks.data(), blanks.size(), 0) == static_cast<ssize_t>(blanks.size()) && ::fsync(fd) == 0;
  }
  ::close(fd);
  return ok;
}

bool WriteStateFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY);  // never created here: that would need space
  if (fd < 0) return false;
  std::string bytes = text.substr(0, kStateFileBytes);
  bytes.resize(kStateFileBytes, ' ');
  const bool ok = ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return ok;
}

std::string ReadStateFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto end = text.find_last_not_of(" \n");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1) + "\n";
}

std::string StateValue(const std::string& text, const std::string& key) {
  const std::string prefix = key + "=";
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, prefix.size(), prefix) == 0) return text.substr(at + prefix.size(), end - at - prefix.size());
    at = end + 1;
  }
  return {};
}
