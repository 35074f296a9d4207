#pragma once
// A stand-in collector for the client's tests: this test program itself, placed
// in the program folder under the collector's name. Started that way it only
// waits (up to a minute) to be ended, so tests see a real process of the
// current user started from that folder.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/platform/processes.h"

// Puts the stand-in into `folder` as "gleanery"; returns its path ("" on failure).
inline std::string PlaceStandInCollector(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string path = folder + "gleanery";
  std::error_code ec;
  fs::remove(path, ec);
  fs::create_hard_link(fs::read_symlink("/proc/self/exe"), path, ec);
  if (ec) fs::copy_file(fs::read_symlink("/proc/self/exe"), path, ec);
  return ec ? std::string() : path;
}

inline bool RunningFrom(const std::string& path) {
  for (const auto& p : ListOwnProcesses())
    if (p.exePath == path) return true;
  return false;
}

// Waits up to fifteen seconds (a loaded machine starts processes slowly) for
// `running` to become what RunningFrom says.
inline bool WaitRunning(const std::string& path, bool running) {
  for (int i = 0; i < 150; ++i) {
    if (RunningFrom(path) == running) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Started under the collector's name, the program waits instead of testing.
struct CollectorStandInGuard {
  CollectorStandInGuard() {
    char self[4096] = {};
    // A stand-in started after its test removed the folder reads "gleanery (deleted)".
    if (readlink("/proc/self/exe", self, sizeof self - 1) > 0 &&
        std::filesystem::path(self).filename().string().rfind("gleanery", 0) == 0) {
      std::this_thread::sleep_for(std::chrono::seconds(60));
      _exit(0);
    }
  }
};
inline CollectorStandInGuard collectorStandInGuard;

// A collector that only notes each start, a line in the program folder's starts.txt:
// for tests that count how often the client starts the collector.
class CountingCollector {
 public:
  // Places the collector (a shell script named "gleanery") in `folder`.
  explicit CountingCollector(const std::string& folder) : startsFile_(folder + "starts.txt") {
    const std::string collector = folder + "gleanery";
    std::ofstream(collector) << "#!/bin/sh\necho started >> '" << startsFile_ << "'\n";
    std::filesystem::permissions(collector, std::filesystem::perms::owner_all);
  }

  // Starts so far, waiting up to `waitMs` for at least `expected`.
  int Starts(int expected, int waitMs = 3000) const {
    int n = 0;
    for (int waited = 0;; waited += 20) {
      std::ifstream in(startsFile_);
      std::string line;
      n = 0;
      while (std::getline(in, line)) ++n;
      if (n >= expected || waited >= waitMs) return n;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  std::string startsFile_;
};
