#pragma once
// Listening for the collector's notifications of stored items (a team's server), on a
// thread of its own with a connection of its own, so that the window never waits for
// the server. A lost connection is opened again after a pause that doubles, from one
// second up to half a minute; meanwhile the caller polls as on a file.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <string>

#include "common/store/new_items_notice.h"
#include "common/store/store_location.h"

class NewItemListener {
 public:
  // Starts listening to the store's channel of new items (or to `channel`, such as
  // that of the keyword lists, lists_notice.h). `noticed` runs on the
  // listening thread after each batch of notifications, and each time listening
  // (re)starts, since what was stored meanwhile is unknown. On a store without
  // notifications (the file) the thread ends at once and Listening() stays false.
  NewItemListener(StoreLocation store, std::function<void()> noticed, std::string channel = kNewItemsChannel);
  ~NewItemListener();
  NewItemListener(const NewItemListener&) = delete;
  NewItemListener& operator=(const NewItemListener&) = delete;

  // Whether the notifications are being received now.
  bool Listening() const { return listening_.load(); }

 private:
  void Run();
  // Waits `ms` unless the listener is being closed; false when it is.
  bool Rest(int ms);

  StoreLocation store_;
  std::function<void()> noticed_;
  std::string channel_;
  std::atomic<bool> listening_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};
