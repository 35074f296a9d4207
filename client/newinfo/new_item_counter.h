#pragma once
// The background count of new items: each request recounts on a thread of its own
// with a connection of its own, so the one-second tick never waits for the
// database. The count is read by the user-interface thread without a lock.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/store/store_location.h"

class Connection;

class NewItemCounter {
 public:
  // `database`: the store; the connection is opened on the counting thread.
  explicit NewItemCounter(StoreLocation database);
  ~NewItemCounter();
  NewItemCounter(const NewItemCounter&) = delete;
  NewItemCounter& operator=(const NewItemCounter&) = delete;

  // CountNewItems with these settings on the counting thread; returns at once. A
  // request made while a count runs is served by one more count afterwards.
  void Start(const std::string& enabledTypesWithWeibo, int days);

  int Count() const { return count_.load(std::memory_order_relaxed); }
  // The clear-all command sets the count itself.
  void SetCount(int count) { count_.store(count, std::memory_order_relaxed); }

  // Waits until no count is pending or running (tests, shutdown).
  void WaitIdle();

 private:
  void Run();

  StoreLocation path_;
  std::atomic<int> count_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  bool pending_ = false;
  bool running_ = false;
  bool stop_ = false;
  std::string types_;
  int days_ = 15;
  std::thread thread_;
};
