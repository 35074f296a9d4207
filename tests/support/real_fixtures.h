#pragma once
// The real files written by others (shared/fixtures/real), read in place beside the
// source tree: "../shared" of the source folder, or "../../shared" when the source
// folder is a worktree one level further down.
#include <filesystem>
#include <string>

// The folder, with a trailing '/', or "" when it is absent (tests then skip themselves).
inline std::string RealFixturesDir() {
  for (const char* up : {"/../shared/fixtures/real/", "/../../shared/fixtures/real/"}) {
    const std::string dir = std::string(NEWSDESK_SOURCE_DIR) + up;
    if (std::filesystem::is_directory(dir)) return dir;
  }
  return "";
}
