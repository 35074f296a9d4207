// A team's desk under load: 10 analysts' clients and 2 collectors on one PostgreSQL
// server on loopback, against one desk (1 client, 1 collector) on the SQLite file.
//
//   NEWSDESK_PACE=0 bench_team_bench [--seconds N] [--server=<libpq conninfo>]
//
// Collectors: each admits a stream of new candidates through AdmitCandidate (the
// duplicate statement, the recent-title walk, the insert) as fast as it can, over 20
// keywords; every tenth candidate both collectors find (same address and title), so
// the second finding is a duplicate. Clients: each counts its new items every third
// second (CountNewItems on a connection of its own, as the client's count thread) and
// builds a page every ten seconds (overview, a category, a keyword in turn) on its
// main connection. Reported: candidates per second, the new-item latency from an
// item's insert to the end of the first count of each client that includes it
// (median, worst), the page and count times under that load, and items stored twice.
// The team runs --seconds (default 600); the desk a quarter of that (at least 15 s).
// Without --server the benchmark starts a throwaway cluster of its own on 127.0.0.1,
// with the server's default settings, and each client is a database user of its own.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_database.h"
#include "bench/support/server_database.h"
#include "bench/support/throwaway_server.h"
#include "client/newinfo/new_item_counter.h"
#include "client/newinfo/new_item_watch.h"
#include "client/pages/page_state.h"
#include "collector/admission/admission.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/store/new_items_notice.h"
#include "common/store/store_location.h"
#include "common/store/upgrade_schema.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCategories = 4;
constexpr int kKeywords = 20;
constexpr int kItemsPerKeyword = 1000;
constexpr int kDays = 15;

std::string KeywordName(int k) { return "团队关键词" + std::to_string(k + 1); }
std::string CategoryName(int c) { return "团队栏目" + std::to_string(c + 1); }

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sleeps until `when`, or less when `stop` is set meanwhile; false when stopped.
bool SleepUntil(Clock::time_point when, const std::atomic<bool>& stop) {
  while (!stop && Clock::now() < when)
    std::this_thread::sleep_for(std::min<Clock::duration>(when - Clock::now(), std::chrono::milliseconds(50)));
  return !stop;
}

// A title of eight words drawn by `seed`, unlike any other seed's.
std::string Title(const std::string& stem, unsigned seed) {
  static const char* const words[] = {"山川", "河流", "天空", "海洋", "森林", "草原", "沙漠", "雪山", "湖泊", "星辰",
                                      "春风", "夏雨", "秋月", "冬雪", "朝霞", "晚霞", "云海", "瀑布", "峡谷", "平原",
                                      "岛屿", "半岛", "海湾", "港口", "灯塔", "桥梁", "隧道", "铁路", "公路", "机场",
                                      "花园", "果园", "茶园", "竹林", "松树", "柳树", "梅花", "兰花", "菊花", "荷花"};
  std::mt19937 pick(seed);
  std::string t = stem;
  for (int i = 0; i < 8; ++i) t += words[pick() % 40];
  return t + std::to_string(seed);
}

// Categories, keywords and kItemsPerKeyword items of each keyword in the last 14
// days, one in twenty unread, in one transaction.
void Fill(Connection& db) {
  for (const char* table : {"newstab", "blogstab", "keystrings", "clstab"}) db.Execute(std::string("delete from ") + table);
  for (int c = 0; c < kCategories; ++c)
    db.Execute("insert into clstab(cls,iord) values(" + Q(Utf8ToGbk(CategoryName(c))) + "," + std::to_string(c + 1) + ")");
  db.BeginTransaction();
  const DateTime now = Now();
  for (int k = 0; k < kKeywords; ++k) {
    const std::string category = Q(Utf8ToGbk(CategoryName(k % kCategories)));
    db.Execute("insert into keystrings(keyword,clsid,isvalid,source) select " + Q(Utf8ToGbk(KeywordName(k))) +
               ",clsid,true," + Q("系统内置"_gbk) + " from clstab where cls=" + category);
    const std::string keyword = Q(Utf8ToGbk(KeywordName(k)));
    for (int i = 0; i < kItemsPerKeyword; ++i) {
      const unsigned seed = static_cast<unsigned>(k * kItemsPerKeyword + i);
      const std::string title = Q(Utf8ToGbk(Title("存量", seed)));
      db.Execute("insert into newstab(keyword,title,bt,dtime,url,source,zt,newstype,userdefine,nrzy) values(" + keyword +
                 "," + title + "," + title + "," + JetDate(now.AddHours(-(i % 336) - 1)) + "," +
                 Q("http://stored.example/" + std::to_string(seed)) + ",'s'," + (i % 20 == 0 ? "0" : "1") + "," +
                 Q(i % 4 == 0 ? "博客"_gbk : "新闻"_gbk) + ",false,'')");
    }
  }
  db.CommitTransaction();
}

std::vector<KeywordRow> Keywords(Connection& db) {
  std::vector<KeywordRow> out;
  for (Recordset rs = db.Open("select id,keyword from keystrings order by id"); !rs.Eof(); rs.Next())
    out.push_back({rs["id"].AsInt(), rs["keyword"].AsString()});
  return out;
}

struct Stored {
  Clock::time_point at;  // AdmitCandidate returned: the insert is committed
};

struct Count {
  Clock::time_point start, end;
};

struct Results {
  std::mutex mutex;
  std::vector<Stored> stored;
  std::atomic<long> candidates{0}, duplicates{0}, failed{0};
  std::vector<std::vector<Count>> counts;  // per client
  std::vector<double> countMs;
  std::vector<std::vector<double>> pageMs = std::vector<std::vector<double>>(3);  // overview, category, keyword
  std::atomic<long> pageFailures{0}, countFailures{0};
};

// One collector: candidates of every keyword in turn until `stop`.
void Collect(const StoreLocation& store, int collector, const std::atomic<bool>& stop, Results& r) {
  Connection db(store);
  const std::vector<KeywordRow> keywords = Keywords(db);
  CollectorSettings settings = CollectorSettings::Defaults();
  settings.simnum = 75;
  settings.days = kDays;
  settings.multiKey = "每关键词各采集一次"_gbk;
  AdmissionVariant variant;
  variant.duplicate = DuplicateRule::D1;
  variant.recent = RecentTitlesRule::S1;
  variant.comparator = Comparator::Greater;
  for (long n = 0; !stop; ++n) {
    // Every tenth candidate is one both collectors find.
    const bool shared = n % 10 == 0;
    const std::string key = shared ? "shared-" + std::to_string(n) : std::to_string(collector) + "-" + std::to_string(n);
    const unsigned seed = static_cast<unsigned>(std::hash<std::string>()(key));
    NewItem item;
    item.title = Utf8ToGbk(Title("候选", seed));
    item.bt = item.title;
    item.dtime = Now();
    item.url = "http://candidate.example/" + key;
    item.source = "s";
    item.newstype = "新闻"_gbk;
    item.writeCjdate = true;
    const Admission a = AdmitCandidate(db, settings, variant, keywords[n % keywords.size()], item);
    const auto at = Clock::now();
    ++r.candidates;
    if (a == Admission::Stored) {
      std::lock_guard lock(r.mutex);
      r.stored.push_back({at});
    } else if (a == Admission::Failed) {
      ++r.failed;
    } else {
      ++r.duplicates;
    }
  }
}

PageSettings ClientSettings() {
  PageSettings s;
  s.days = kDays;
  s.showStock = false;
  s.useProxy = true;
  s.productName = "Vesko新闻定制"_gbk;
  return s;
}

// One client's count thread: every third second from `offset` on, as the client's tick.
// A client's background count, as the client keeps it: on a server it listens for the
// collectors' announcements and counts at once on one (at most one count per 500 ms),
// with a sweep every 30 s (the client's own intervals); where nothing can be heard (the file, or a listener that
// lost its server) it counts every third second.
void CountLoop(const StoreLocation& store, int client, Clock::duration offset, const std::atomic<bool>& stop,
               Results& r) {
  constexpr auto kPoll = std::chrono::seconds(3);
  constexpr auto kSweep = NewItemCounter::kSweep;
  constexpr auto kGap = NewItemCounter::kNoticeGap;
  Connection db(store);
  Connection listener(store);
  bool listening = false;
  try {
    listening = listener.Listen(kNewItemsChannel);
  } catch (const std::exception&) {
  }
  const std::string types = EnabledTypesWithWeibo(ClientSettings());
  auto next = Clock::now() + offset;
  auto lastCount = Clock::time_point{};
  while (!stop) {
    bool noticed = false;
    if (listening) {
      try {
        while (!stop && !noticed && Clock::now() < next) {
          const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
          noticed = listener.WaitForNotifications(static_cast<int>(std::clamp<long long>(left.count(), 1, 200))) > 0;
        }
      } catch (const std::exception&) {
        listening = false;
      }
      if (stop) break;
    } else if (!SleepUntil(next, stop)) {
      break;
    }
    if (noticed) {
      if (Clock::now() - lastCount < kGap && !SleepUntil(lastCount + kGap, stop)) break;
    } else {
      next += listening ? std::chrono::duration_cast<Clock::duration>(kSweep) : std::chrono::duration_cast<Clock::duration>(kPoll);
    }
    const auto start = Clock::now();
    lastCount = start;
    try {
      CountNewItems(db, types, kDays);
    } catch (const std::exception&) {
      ++r.countFailures;
      continue;
    }
    const auto end = Clock::now();
    std::lock_guard lock(r.mutex);
    r.counts[client].push_back({start, end});
    r.countMs.push_back(Ms(end - start));
  }
}

// One client's user-interface thread: a page every ten seconds, three kinds in turn.
void PageLoop(const StoreLocation& store, int client, Clock::duration offset, const std::atomic<bool>& stop,
              Results& r) {
  Connection db(store);
  const PageSettings settings = ClientSettings();
  auto next = Clock::now() + offset;
  for (int n = client; !stop; ++n) {
    if (!SleepUntil(next, stop)) break;
    next += std::chrono::seconds(10);
    PageState state;
    const int kind = n % 3;
    const auto start = Clock::now();
    PageResult page;
    if (kind == 0) {
      page = BuildOverviewPage(db, state, settings);
    } else if (kind == 1) {
      state.kind = PageKind::kCategory;
      state.name = Utf8ToGbk(CategoryName(n % kCategories));
      page = BuildCategoryPage(db, state, settings, state.name);
    } else {
      state.kind = PageKind::kKeyword;
      state.name = Utf8ToGbk(KeywordName(n % kKeywords));
      page = BuildKeywordPage(db, state, settings, state.name);
    }
    const double ms = Ms(Clock::now() - start);
    if (!page.written) ++r.pageFailures;
    std::lock_guard lock(r.mutex);
    r.pageMs[kind].push_back(ms);
  }
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

// Insert to the end of the first count of each client that began after it; items
// stored after a client's last count are left out.
std::vector<double> Latencies(const Results& r) {
  std::vector<double> out;
  for (const auto& counts : r.counts) {
    for (const Stored& s : r.stored) {
      auto it = std::lower_bound(counts.begin(), counts.end(), s.at,
                                 [](const Count& c, Clock::time_point t) { return c.start < t; });
      if (it != counts.end()) out.push_back(Ms(it->end - s.at));
    }
  }
  return out;
}

int ItemsStoredTwice(Connection& db) {
  return db.Open("select count(1) as n from (select url,keyword from newstab group by url,keyword having count(1)>1) d")
      ["n"]
      .AsInt();
}

// One desk or team on `stores` (the collectors' and clients' places) for `seconds`.
void Run(const char* name, const std::vector<StoreLocation>& collectors, const std::vector<StoreLocation>& clients,
         int seconds) {
  Results r;
  r.counts.resize(clients.size());
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  const auto began = Clock::now();
  for (size_t c = 0; c < collectors.size(); ++c)
    threads.emplace_back([&, c] { Collect(collectors[c], static_cast<int>(c), stop, r); });
  for (size_t c = 0; c < clients.size(); ++c) {
    const auto offset = std::chrono::milliseconds(300 * c);
    threads.emplace_back([&, c, offset] { CountLoop(clients[c], static_cast<int>(c), offset, stop, r); });
    threads.emplace_back([&, c, offset] { PageLoop(clients[c], static_cast<int>(c), offset * 3, stop, r); });
  }
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  stop = true;
  const double took = Ms(Clock::now() - began) / 1000;
  for (auto& t : threads) t.join();

  Connection db(collectors.front());
  const std::vector<double> latency = Latencies(r);
  std::printf("%s: %zu collector(s), %zu client(s), %.0f s\n", name, collectors.size(), clients.size(), took);
  std::printf("  candidates       %8.1f per second (%ld in all: %zu stored, %ld duplicates or similar, %ld failed)\n",
              r.candidates / took, r.candidates.load(), r.stored.size(), r.duplicates.load(), r.failed.load());
  std::printf("  stored items     %8.1f per second; items stored twice: %d\n", r.stored.size() / took,
              ItemsStoredTwice(db));
  std::printf("  new-item latency median %8.0f ms   p90 %8.0f ms   worst %8.0f ms   (%zu item-client pairs)\n",
              Percentile(latency, 0.5), Percentile(latency, 0.9), Percentile(latency, 1), latency.size());
  std::printf("  new-item count   median %8.1f ms   p90 %8.1f ms   worst %8.1f ms   (%zu counts, %ld failed)\n",
              Percentile(r.countMs, 0.5), Percentile(r.countMs, 0.9), Percentile(r.countMs, 1), r.countMs.size(),
              r.countFailures.load());
  const char* kinds[] = {"overview page", "category page", "keyword page"};
  for (int k = 0; k < 3; ++k)
    std::printf("  %-16s median %8.1f ms   p90 %8.1f ms   worst %8.1f ms   (%zu builds)\n", kinds[k],
                Percentile(r.pageMs[k], 0.5), Percentile(r.pageMs[k], 0.9), Percentile(r.pageMs[k], 1),
                r.pageMs[k].size());
  if (r.pageFailures) std::printf("  pages not written: %ld\n", r.pageFailures.load());
}

int IntOption(int& argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) != 0) continue;
    const int value = std::atoi(argv[i + 1]);
    for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
    argc -= 2;
    return value;
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("NEWSDESK_PACE", "0", 0);
  const int seconds = IntOption(argc, argv, "--seconds", 600);
  std::string server = bench::ServerArgument(argc, argv);
  const std::string folder = bench::FreshProgramFolder("team-bench");
  std::filesystem::create_directories(folder + "/image");
  auto log = [](const std::string& m) { std::fprintf(stderr, "%s\n", GbkToUtf8(m).c_str()); };

  // One desk: the file.
  const StoreLocation file(folder + "/news.mdb");
  {
    Connection db(file);
    if (!UpgradeSchema(db, log)) return 1;
    Fill(db);
  }
  Run("one desk on SQLite", {file}, {file}, std::max(15, seconds / 4));

  // The team: one server.
  std::unique_ptr<bench::ThrowawayServer> own;
  if (server.empty()) {
    own = std::make_unique<bench::ThrowawayServer>();
    server = own->NewDatabase("team");
  }
  {
    Connection db(StoreLocation{"", server});
    if (!UpgradeSchema(db, log)) return 1;
    Fill(db);
    db.Execute("analyze");
  }
  const StoreLocation collector("", server);
  std::vector<StoreLocation> clients;
  for (int c = 0; c < 10; ++c)
    clients.emplace_back("", own ? own->AsUser(server, "analyst" + std::to_string(c + 1)) : server);
  Run("a team on PostgreSQL", {collector, collector}, clients, seconds);
  std::filesystem::remove_all(folder);
  return 0;
}
