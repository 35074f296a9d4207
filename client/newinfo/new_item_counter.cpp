#include "client/newinfo/new_item_counter.h"

#include "client/newinfo/new_item_watch.h"
#include "common/store/connection.h"

NewItemCounter::NewItemCounter(StoreLocation database) : path_(std::move(database)) {
  thread_ = std::thread([this] { Run(); });
}

NewItemCounter::~NewItemCounter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void NewItemCounter::Start(const std::string& enabledTypesWithWeibo, int days) {
  {
    std::lock_guard lock(mutex_);
    types_ = enabledTypesWithWeibo;
    days_ = days;
    pending_ = true;
  }
  wake_.notify_all();
}

void NewItemCounter::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !pending_ && !running_; });
}

void NewItemCounter::Run() {
  std::unique_ptr<Connection> db;
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || pending_; });
    if (stop_) break;
    pending_ = false;
    running_ = true;
    const std::string types = types_;
    const int days = days_;
    lock.unlock();
    // A failing count leaves the previous count as it was.
    try {
      if (!db) db = std::make_unique<Connection>(path_);
      count_.store(CountNewItems(*db, types, days), std::memory_order_relaxed);
    } catch (const std::exception&) {
      db.reset();
    }
    lock.lock();
    running_ = false;
    if (!pending_) idle_.notify_all();
  }
  running_ = false;
  pending_ = false;
  idle_.notify_all();
}
