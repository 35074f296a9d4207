#include "client/newinfo/new_item_listener.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "common/store/connection.h"

namespace {
constexpr int kFirstRetryMs = 1000;
constexpr int kLastRetryMs = 30000;
// How long one wait on the server lasts: the longest the listener takes to close.
constexpr int kWaitMs = 200;
}  // namespace

NewItemListener::NewItemListener(StoreLocation store, std::function<void()> noticed, std::string channel)
    : store_(std::move(store)), noticed_(std::move(noticed)), channel_(std::move(channel)) {
  thread_ = std::thread([this] { Run(); });
}

NewItemListener::~NewItemListener() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool NewItemListener::Rest(int ms) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_; });
}

void NewItemListener::Run() {
  int retryMs = kFirstRetryMs;
  while (Rest(0)) {
    try {
      Connection db(store_);
      if (!db.Listen(channel_)) return;  // no notifications here: the caller polls
      listening_ = true;
      retryMs = kFirstRetryMs;
      noticed_();
      while (Rest(0))
        if (db.WaitForNotifications(kWaitMs) > 0) noticed_();
    } catch (const std::exception&) {
      // the server is away; try again after the pause
    }
    listening_ = false;
    if (!Rest(retryMs)) break;
    retryMs = std::min(retryMs * 2, kLastRetryMs);
  }
  listening_ = false;
}
