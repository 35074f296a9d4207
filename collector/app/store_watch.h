#pragma once
// The collector's storing as the engine's errors show it. A full disk halts the
// lines (no retry storm): the collector says so in its monitor panes, in
// server.log when it can, and to the client (disk_state.h), then tries one small
// write a minute; once it succeeds and the disk has room again the lines start
// afresh. A damaged file halts the lines for good, with a line saying why.
// A database server that cannot be reached (server_reach.h) rests the lines too:
// the monitor panes and server.log say so (collectstate cannot take it while the
// server is gone), the server is tried again after 1 s, then after twice as long
// each time up to a minute, and the lines start afresh once it answers.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class Connection;

class StoreWatch {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kRetry{60};
  static constexpr std::chrono::seconds kFirstServerRetry{1};
  static constexpr std::chrono::seconds kLongestServerRetry{60};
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
  bool ServerLost() const { return lost_; }
  // The wait before the next attempt to reach the server (while it is lost).
  Clock::duration ServerRetryWait() const { return serverWait_; }

 private:
  void EnterFull(Connection* db, Clock::time_point now);
  void Retry(Connection* db, Clock::time_point now);
  void EnterLost(Clock::time_point now);
  void RetryServer(Connection* db, Clock::time_point now);

  Hooks hooks_;
  std::uint64_t seenFull_;
  std::uint64_t seenDamaged_;
  bool full_ = false;
  bool damaged_ = false;
  Clock::time_point nextTry_{};
  std::uint64_t seenLost_;
  bool lost_ = false;
  Clock::duration serverWait_{};
  Clock::time_point nextServerTry_{};
  std::string lostSince_;  // when the server went, "hh:mm:ss"
};

// The monitor's line for a full disk (GBK), with the space left.
std::string DiskFullLine(std::uint64_t freeBytes);
