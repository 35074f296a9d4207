// How soon the clients of a team's server learn of a stored item: ten listening
// connections, a writer storing one item at a time in a write transaction with its
// notification, and the time from the commit to each listener's receipt (median,
// p99), idle and under load (two writers storing an item every 50 ms each and ten
// readers taking the new-item count every 300 ms). Then the same ten as the
// client's counters (NewItemCounter): the time from the commit to each counter
// holding the new count. The 3-second poll that this replaces takes 1.5 s on
// average (uniform over 0-3 s) plus a count.
//
//   bench_notify_latency_bench --server=<libpq conninfo> [--rounds N]
// The database may be empty (the shipped layout is made) or hold items; the
// benchmark's items, keyword and category are named "bench-notify" and deleted at the end.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/server_database.h"
#include "client/newinfo/new_item_counter.h"
#include "client/newinfo/new_item_watch.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/store/new_items_notice.h"
#include "common/store/store_location.h"
#include "common/store/upgrade_schema.h"
#include "common/store/write_transaction.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kListeners = 10;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Report(const char* what, std::vector<double> ms, int expected) {
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) {
    std::printf("%-44s nothing received\n", what);
    return;
  }
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * (ms.size() - 1) + 0.5))]; };
  std::printf("%-44s median %7.2f ms  p99 %7.2f ms  max %7.2f ms  (%zu of %d received)\n", what, at(0.5), at(0.99),
              ms.back(), ms.size(), expected);
}

std::string Item(int n) {
  const std::string title = "bench-notify " + std::to_string(n);
  return "insert into newstab(keyword,keyid,title,bt,dtime,url,source,newstype,zt) values('bench-notify',0," +
         Q(title) + "," + Q(title) + "," + JetDate(Now()) + "," + Q("http://bench.invalid/" + std::to_string(n)) +
         ",'bench'," + Q("新闻"_gbk) + ",0)";
}

// Background work of a busy desk, while `running`.
class Load {
 public:
  Load(const StoreLocation& store, bool on) {
    if (!on) return;
    for (int w = 0; w < 2; ++w)
      threads_.emplace_back([this, store, w] {
        Connection db(store);
        for (int n = 0; running_; ++n) {
          db.Execute(Item(1000000 * (w + 1) + n));  // stored without telling: these are not timed
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      });
    for (int r = 0; r < 10; ++r)
      threads_.emplace_back([this, store] {
        Connection db(store);
        while (running_) {
          CountNewItems(db, "'新闻','微博'"_gbk, 15);
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
      });
  }
  ~Load() {
    running_ = false;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> running_{true};
  std::vector<std::thread> threads_;
};

// Commit to receipt on plain listening connections.
void ListenerLatency(const StoreLocation& store, int rounds, bool loaded) {
  std::atomic<int> round{-1};
  std::atomic<bool> running{true};
  std::atomic<int> ready{0};
  std::mutex mutex;
  std::vector<double> latencies;
  Clock::time_point committed;
  std::vector<std::atomic<int>> heard(kListeners);
  std::vector<std::thread> listeners;
  for (int i = 0; i < kListeners; ++i)
    listeners.emplace_back([&, i] {
      Connection db(store);
      db.Listen(kNewItemsChannel);
      ++ready;
      while (running) {
        if (db.WaitForNotifications(50) == 0) continue;
        const Clock::time_point now = Clock::now();
        std::lock_guard lock(mutex);
        if (round >= 0 && heard[i] < round + 1) {
          heard[i] = round + 1;
          latencies.push_back(Ms(now - committed));
        }
      }
    });
  while (ready < kListeners) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  {
    Load load(store, loaded);
    Connection writer(store);
    for (int r = 0; r < rounds; ++r) {
      WriteTransaction t(writer);
      writer.Execute(Item(r));
      AnnounceNewItem(writer);
      {
        std::lock_guard lock(mutex);
        round = r;
        committed = Clock::now();
      }
      t.Commit();
      const auto until = Clock::now() + std::chrono::seconds(2);
      auto all = [&] {
        for (auto& h : heard)
          if (h < r + 1) return false;
        return true;
      };
      while (!all() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  running = false;
  for (auto& t : listeners) t.join();
  Report(loaded ? "commit to receipt, 10 listeners, under load" : "commit to receipt, 10 listeners, idle", latencies,
         rounds * kListeners);
}

// Commit to the new count held by each of ten client counters.
void CounterLatency(const StoreLocation& store, int rounds) {
  const std::string types = "'新闻','微博'"_gbk;
  std::mutex mutex;
  std::vector<double> latencies;
  Clock::time_point committed;
  std::atomic<int> expected{-1};
  std::vector<std::unique_ptr<NewItemCounter>> counters;
  for (int i = 0; i < kListeners; ++i)
    counters.push_back(std::make_unique<NewItemCounter>(store, [&](int count, bool) {
      const Clock::time_point now = Clock::now();
      std::lock_guard lock(mutex);
      if (count == expected) latencies.push_back(Ms(now - committed));
    }));
  for (auto& c : counters) {
    while (!c->Listening()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    c->Start(types, 15);
    c->WaitIdle();
  }
  Connection writer(store);
  int count = counters[0]->Count();
  for (int r = 0; r < rounds; ++r) {
    WriteTransaction t(writer);
    writer.Execute(Item(500000 + r));
    AnnounceNewItem(writer);
    {
      std::lock_guard lock(mutex);
      expected = ++count;
      committed = Clock::now();
    }
    t.Commit();
    // Past the counters' least gap between two counts, so that each round is its own.
    std::this_thread::sleep_for(NewItemCounter::kNoticeGap + std::chrono::milliseconds(100));
  }
  counters.clear();
  Report("commit to count, 10 client counters, idle", latencies, rounds * kListeners);
}

void Clean(Connection& db) {
  db.Execute("delete from newstab where keyword='bench-notify'");
  db.Execute("delete from keystrings where keyword='bench-notify'");
  db.Execute("delete from clstab where cls='bench-notify'");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string server = bench::ServerArgument(argc, argv);
  int rounds = 200;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);
  if (server.empty()) {
    std::fprintf(stderr, "usage: %s --server=<libpq conninfo> [--rounds N]\n", argv[0]);
    return 2;
  }
  const StoreLocation store("", server);
  try {
    Connection db(store);
    if (!UpgradeSchema(db, [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); })) return 1;
    Clean(db);
    // A category and keyword of their own, so that the client's count counts the items.
    db.Execute("insert into clstab(cls,iord) values('bench-notify',99)");
    db.Execute("insert into keystrings(keyword,clsid,isvalid,source) values('bench-notify'," +
               std::to_string(db.LastInsertId()) + ",true," + Q("系统内置"_gbk) + ")");
    std::printf("notifications of stored items: %d rounds\n", rounds);
    ListenerLatency(store, rounds, false);
    ListenerLatency(store, rounds, true);
    CounterLatency(store, std::max(1, rounds / 4));
    Clean(db);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
