#pragma once
// The background count of new items: each request recounts on a thread of its own
// with a connection of its own, so the one-second tick never waits for the
// database. The count is read by the user-interface thread without a lock.
//
// On a team's server the counter also listens for the collectors' notifications of
// stored items (new_item_listener.h) and recounts at once on each, so the tick's
// every-third-second count is then only a slow sweep for what no notification tells
// (items leaving the retention window, rows deleted by other programs). While the
// listener is down, and always on a file, the tick's count runs every third second.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/store/store_location.h"

class Connection;
class NewItemListener;

class NewItemCounter {
 public:
  // `database`: the store; the connection is opened on the counting thread.
  // `noticedCount` (may be empty) runs on the counting thread after each count that
  // answered a notification, with its result and whether it grew: the window shows
  // it without waiting for its tick. It never runs on a file.
  using NoticedCount = std::function<void(int count, bool grew)>;
  explicit NewItemCounter(StoreLocation database, NoticedCount noticedCount = {});
  ~NewItemCounter();
  NewItemCounter(const NewItemCounter&) = delete;
  NewItemCounter& operator=(const NewItemCounter&) = delete;

  // CountNewItems with these settings on the counting thread; returns at once. A
  // request made while a count runs is served by one more count afterwards.
  void Start(const std::string& enabledTypesWithWeibo, int days);
  // The tick's count (every third second): as Start, except while notifications
  // arrive, when it counts only if the last count is older than the sweep interval.
  void Poll(const std::string& enabledTypesWithWeibo, int days);
  // Whether the notifications of stored items are being received now.
  bool Listening() const;

  int Count() const { return count_.load(std::memory_order_relaxed); }
  // Whether Count() is a count taken (or set): before the first, it is 0 unread.
  // Asked first, a true answer means that Count() is that count.
  bool Counted() const { return counted_.load(std::memory_order_acquire); }
  // The clear-all command sets the count itself.
  void SetCount(int count) {
    count_.store(count, std::memory_order_relaxed);
    counted_.store(true, std::memory_order_release);
  }

  // Waits until no count is pending or running (tests, shutdown).
  void WaitIdle();

  // The sweep's interval while notifications arrive, and the least time between two
  // counts that answer notifications: a busy collector stores many items a second, and
  // every analyst's client counts on each notice; half a second keeps a team's counts
  // from crowding the server while the status bar still follows within a second.
  static constexpr std::chrono::seconds kSweep{30};
  static constexpr std::chrono::milliseconds kNoticeGap{500};

 private:
  void Run();
  // A notification arrived (on the listening thread).
  void Noticed();

  StoreLocation path_;
  NoticedCount noticedCount_;
  std::atomic<int> count_{0};
  std::atomic<bool> counted_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  bool pending_ = false;   // a count was asked for
  bool noticed_ = false;   // a notification asks for one
  bool running_ = false;
  bool stop_ = false;
  bool started_ = false;   // the settings of a count are known
  std::string types_;
  int days_ = 15;
  std::chrono::steady_clock::time_point lastCount_{};
  std::thread thread_;
  std::unique_ptr<NewItemListener> listener_;  // on a server only
};
