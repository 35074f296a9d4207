#include "client/newinfo/new_item_counter.h"

#include "client/newinfo/new_item_listener.h"
#include "client/newinfo/new_item_watch.h"
#include "common/store/connection.h"
#include "common/store/store_place.h"

NewItemCounter::NewItemCounter(StoreLocation database, NoticedCount noticedCount)
    : path_(std::move(database)), noticedCount_(std::move(noticedCount)) {
  thread_ = std::thread([this] { Run(); });
  // Only a place whose programs share notices sends them; a file's listener would end at once.
  if (PlaceOf(path_)->SharesNotices()) listener_ = std::make_unique<NewItemListener>(path_, [this] { Noticed(); });
}

NewItemCounter::~NewItemCounter() {
  listener_.reset();
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool NewItemCounter::Listening() const { return listener_ && listener_->Listening(); }

void NewItemCounter::Start(const std::string& enabledTypesWithWeibo, int days) {
  {
    std::lock_guard lock(mutex_);
    types_ = enabledTypesWithWeibo;
    days_ = days;
    started_ = true;
    pending_ = true;
  }
  wake_.notify_all();
}

void NewItemCounter::Poll(const std::string& enabledTypesWithWeibo, int days) {
  if (Listening()) {
    std::lock_guard lock(mutex_);
    types_ = enabledTypesWithWeibo;
    days_ = days;
    started_ = true;
    if (std::chrono::steady_clock::now() - lastCount_ < kSweep) return;
  }
  Start(enabledTypesWithWeibo, days);
}

void NewItemCounter::Noticed() {
  {
    std::lock_guard lock(mutex_);
    if (!started_) return;  // the first count comes from the window's tick
    noticed_ = true;
  }
  wake_.notify_all();
}

void NewItemCounter::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !pending_ && !noticed_ && !running_; });
}

void NewItemCounter::Run() {
  std::unique_ptr<Connection> db;
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || pending_ || noticed_; });
    if (stop_) break;
    if (!pending_) {  // a notification alone waits for the gap after the last count
      wake_.wait_until(lock, lastCount_ + kNoticeGap, [this] { return stop_ || pending_; });
      if (stop_) break;
    }
    const bool answersNotice = noticed_;
    pending_ = noticed_ = false;
    running_ = true;
    lastCount_ = std::chrono::steady_clock::now();
    const std::string types = types_;
    const int days = days_;
    lock.unlock();
    // A failing count leaves the previous count as it was.
    try {
      if (!db) db = std::make_unique<Connection>(path_);
      const int count = CountNewItems(*db, types, days);
      const int before = count_.exchange(count, std::memory_order_relaxed);
      counted_.store(true, std::memory_order_release);
      if (answersNotice && noticedCount_) noticedCount_(count, count > before);
    } catch (const std::exception&) {
      db.reset();
    }
    lock.lock();
    running_ = false;
    if (!pending_ && !noticed_) idle_.notify_all();
  }
  running_ = false;
  pending_ = false;
  noticed_ = false;
  idle_.notify_all();
}
