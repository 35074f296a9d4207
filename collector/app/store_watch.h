#pragma once
// The collector's storing as the engine's errors show it. A full disk halts the
// lines (no retry storm): the collector says so in its monitor panes, in
// server.log when it can, and to the client (disk_state.h), then tries one small
// write a minute; once it succeeds and the disk has room again the lines start
// afresh. A damaged file halts the lines for good, with a line saying why.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class Connection;

class StoreWatch {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kRetry{60};
  // Free space the disk must have before the lines start again.
  static constexpr std::uint64_t kRoomToResume = 256 * 1024;

  struct Hooks {
    std::function<void(const std::string& gbkLine)> tell;  // to every monitor pane
    std::function<void()> resume;                          // start the lines again
    std::function<std::uint64_t()> freeBytes;              // space left on the program folder's disk
  };
  explicit StoreWatch(Hooks hooks);

  // Called every few seconds on the user-interface thread, with the window's
  // connection (may be null).
  void Tick(Connection* db, Clock::time_point now);
  bool Full() const { return full_; }
  bool Damaged() const { return damaged_; }

 private:
  void EnterFull(Connection* db, Clock::time_point now);
  void Retry(Connection* db, Clock::time_point now);

  Hooks hooks_;
  std::uint64_t seenFull_;
  std::uint64_t seenDamaged_;
  bool full_ = false;
  bool damaged_ = false;
  Clock::time_point nextTry_{};
};

// The monitor's line for a full disk (GBK), with the space left.
std::string DiskFullLine(std::uint64_t freeBytes);
