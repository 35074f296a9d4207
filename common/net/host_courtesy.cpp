/*
 * Keeps one shared record for each host the process asks, all under one mutex: whether a request
 * is in flight, failures in a row, the state and the user's line, and any wait set by Retry-After
 * or back-off. HostTurn brackets one request. Its constructor waits on the condition variable
 * until the host is free and throws HostDeferred while a scaled wait remains; Answered or Failed
 * then update the record, and the destructor frees the host and wakes the waiters. Each state
 * change sets a changed flag, which TakeChangedHosts collects, and queues a line in the calling
 * thread's notes, which TakeHostNotes collects. RestoreHost seeds records from an earlier run, and
 * HostTurn and HostWaitSeconds do nothing while courtesy is off.
 */
#include "common/net/host_courtesy.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/pacing.h"

namespace {

using Steady = std::chrono::steady_clock;

// Caps both kinds of wait: LeaveAlone applies it to every wait it sets, and RestoreHost clamps
// restored waits to it.
constexpr long kLongestWaitSeconds = 4 * 3600;  // back-off and Retry-After alike
// With these two values, the second failure in a row changes the state to "failing" and the third
// starts a back-off (BackoffSeconds(3) is 60).
constexpr int kFailuresBeforeReport = 2;
constexpr int kFailuresBeforeBackoff = 3;
// Notes past 50 are dropped until the thread's next TakeHostNotes call empties its list.
constexpr std::size_t kMostNotes = 50;

// busy enforces one request at a time per host. waitFrom is on the steady clock and measures the
// wait; waitBegan is the same moment on the wall clock, because a steady time point means nothing
// to a later run.
struct Host {
  bool busy = false;
  int failures = 0;
  std::string state = "ok";
  std::string detail;
  long waitSeconds = 0;
  Steady::time_point waitFrom{};
  DateTime waitBegan{};  // waitFrom on the clock of the day, kept for the next run
  DateTime lastOk{}, lastFail{};
  // Set by Change and cleared by TakeChangedHosts, so each change is reported once.
  bool changed = false;
};

struct Hosts {
  std::mutex mutex;
  std::condition_variable freed;
  std::map<std::string, Host> byName;
};

Hosts& All() {
  static Hosts* hosts = new Hosts;  // lives to the very end: line threads may still ask at exit
  return *hosts;
}

// Read without the mutex on every request, so turning courtesy off takes effect at once.
std::atomic<bool> g_on{false};
// Each thread gets only the notes its own requests caused.
thread_local std::vector<std::string> t_notes;

double ScaledLeft(const Host& h) {
  if (h.waitSeconds <= 0) return 0;
  const double scaled = h.waitSeconds * PaceScale();
  const double passed = std::chrono::duration<double>(Steady::now() - h.waitFrom).count();
  return scaled > passed ? scaled - passed : 0;
}

void Note(const std::string& line) {
  if (t_notes.size() < kMostNotes) t_notes.push_back(line);
}

// Below 120 the value is shown in seconds; from 120 on it is shown in whole minutes, truncated, so
// 150 shows as 2 minutes.
std::string Minutes(long seconds) {
  if (seconds < 120) return std::to_string(seconds) + "秒"_gbk;
  return std::to_string(seconds / 60) + "分钟"_gbk;
}

// Sets a host's state and its line for the user, noting it for the monitor pane.
void Change(Host& h, const std::string& state, const std::string& detail) {
  h.state = state;
  h.detail = detail;
  h.changed = true;
  Note(detail);
}

void LeaveAlone(Host& h, long seconds) {
  h.waitSeconds = std::min(seconds, kLongestWaitSeconds);
  h.waitFrom = Steady::now();
  h.waitBegan = Now();
}

// The wall-clock time shown to the user ignores the pace, so with a pace other than 1 it differs
// from when ScaledLeft actually reaches 0.
std::string Until(long seconds) { return FormatTime(Now().AddSeconds(static_cast<double>(seconds))); }

// One more failure in a row: reported from the second on, backed off from the third on.
void Failure(const std::string& name, Host& h, const std::string& why) {
  // Example: the first failure only counts and stamps lastFail and leaves the state as it was; the
  // second gives "failing"; the third sets a 60-second back-off; the fourth sets 120 seconds.
  h.lastFail = Now();
  ++h.failures;
  const long wait = BackoffSeconds(h.failures);
  if (wait > 0) {
    LeaveAlone(h, wait);
    Change(h, "backoff",
           "网站"_gbk + name + "连续"_gbk + std::to_string(h.failures) + "次无法访问，暂停访问"_gbk + Minutes(wait) +
               "，至"_gbk + Until(wait) + "（"_gbk + why + "）"_gbk);
  } else if (h.failures >= kFailuresBeforeReport) {
    Change(h, "failing", "网站"_gbk + name + "无法访问（连续"_gbk + std::to_string(h.failures) + "次）："_gbk + why);
  }
}

}  // namespace

void EnableHostCourtesy(bool on) { g_on = on; }
bool HostCourtesyOn() { return g_on; }

std::string HostOf(std::string_view url) {
  std::size_t from = url.find("://");
  from = from == std::string_view::npos ? 0 : from + 3;
  std::size_t end = url.find_first_of("/?#", from);
  std::string_view authority = url.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  // For a bracketed literal, the last ':' may lie inside the brackets, so only a ':' right after
  // ']' counts as a port separator.
  std::size_t colon = authority.rfind(':');
  if (!authority.empty() && authority.front() == '[') colon = authority.find("]:") == std::string_view::npos
                                                                  ? std::string_view::npos
                                                                  : authority.find("]:") + 1;
  if (colon != std::string_view::npos) authority = authority.substr(0, colon);
  std::string host(authority);
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return host;
}

long RetryAfterSeconds(std::string_view value, long long now) {
  std::string v(value);
  // Trims blanks from both ends. A value of only blanks becomes empty and gives -1.
  v.erase(0, v.find_first_not_of(" \t"));
  v.erase(v.find_last_not_of(" \t\r\n") + 1);
  if (v.empty()) return -1;
  if (std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isdigit(c); }))
    return v.size() > 9 ? kLongestWaitSeconds : std::stol(v);
  const time_t when = curl_getdate(v.c_str(), nullptr);
  if (when == -1) return -1;
  // A date that has already passed gives 0: the state still becomes "waiting", but the host may be
  // asked again at once.
  return when > now ? static_cast<long>(std::min<long long>(when - now, kLongestWaitSeconds)) : 0;
}

// Example: 3 failures give 60 seconds, 4 give 120 and 5 give 240. At 11 the doubling reaches
// 15360, and the min clamps it to 14400. The loop stops once the cap is reached, so a huge count
// cannot overflow.
long BackoffSeconds(int failures) {
  if (failures < kFailuresBeforeBackoff) return 0;
  long seconds = 60;
  for (int i = kFailuresBeforeBackoff; i < failures && seconds < kLongestWaitSeconds; ++i) seconds *= 2;
  return std::min(seconds, kLongestWaitSeconds);
}

HostTurn::HostTurn(const std::string& url) {
  if (!g_on) return;
  host_ = HostOf(url);
  if (host_.empty()) return;
  Hosts& all = All();
  std::unique_lock<std::mutex> lock(all.mutex);
  // operator[] creates the record on the first request, even one that is then deferred. std::map
  // references stay valid while other threads insert hosts during the wait below.
  Host& h = all.byName[host_];
  all.freed.wait(lock, [&] { return !h.busy; });
  // Throws before busy and held_ are set, so the destructor leaves the host alone and a deferred
  // request never blocks the others.
  if (ScaledLeft(h) > 0) throw HostDeferred(url + ": " + h.detail);
  h.busy = true;
  held_ = true;
}

HostTurn::~HostTurn() {
  if (!held_) return;
  Hosts& all = All();
  {
    std::lock_guard<std::mutex> lock(all.mutex);
    all.byName[host_].busy = false;
  }
  // One condition variable serves every host, so every waiter is woken and each one rechecks only
  // its own host's busy flag.
  all.freed.notify_all();
}

void HostTurn::Answered(long status, const std::string& retryAfter) {
  if (!held_) return;
  std::lock_guard<std::mutex> lock(All().mutex);
  Host& h = All().byName[host_];
  // A 429 or 503 with a readable Retry-After sets a wait without counting a failure. A 429 with no
  // Retry-After, or one that cannot be read, falls to the failure branch. Every other status,
  // including 3xx and any 4xx but 429, counts as success and clears the failures.
  const long wait = (status == 429 || status == 503) ? RetryAfterSeconds(retryAfter, time(nullptr)) : -1;
  if (wait >= 0) {
    h.lastFail = Now();
    LeaveAlone(h, wait);
    Change(h, "waiting",
           "网站"_gbk + host_ + "要求稍后再来（HTTP "_gbk + std::to_string(status) + "），暂停访问"_gbk +
               Minutes(h.waitSeconds) + "，至"_gbk + Until(h.waitSeconds));
  } else if (status >= 500 || status == 429) {
    Failure(host_, h, "HTTP " + std::to_string(status));
  } else {
    h.lastOk = Now();
    // Read before the reset, so the recovery note is made only when the host moves back from some
    // other state.
    const bool troubled = h.state != "ok";
    h.failures = 0;
    h.waitSeconds = 0;
    if (troubled) Change(h, "ok", "网站"_gbk + host_ + "恢复访问"_gbk);
  }
}

void HostTurn::Failed(const std::string& why) {
  if (!held_) return;
  std::lock_guard<std::mutex> lock(All().mutex);
  Failure(host_, All().byName[host_], why);
}

// Uses find rather than operator[], so asking about an unknown host adds no record and gives 0.
double HostWaitSeconds(const std::string& url) {
  if (!g_on) return 0;
  std::lock_guard<std::mutex> lock(All().mutex);
  const auto it = All().byName.find(HostOf(url));
  return it == All().byName.end() ? 0 : ScaledLeft(it->second);
}

void RestoreHost(const HostReport& kept) {
  if (kept.host.empty()) return;
  std::lock_guard<std::mutex> lock(All().mutex);
  // try_emplace only adds records; a host this run has already touched is left unchanged.
  const auto [it, added] = All().byName.try_emplace(kept.host);
  if (!added) return;
  Host& h = it->second;
  h.failures = std::max(0, kept.failures);
  h.state = kept.state.empty() ? "ok" : kept.state;
  h.detail = kept.detail;
  h.lastOk = kept.lastOk;
  h.lastFail = kept.lastFail;
  h.waitSeconds = std::clamp(kept.waitSeconds, 0L, kLongestWaitSeconds);
  h.waitBegan = kept.waitBegan;
  // The wait began that long ago; a start in the future (a clock set back) counts as now.
  const double ago = std::clamp(kept.waitBegan.SecondsTo(Now()), 0.0, 30 * 86400.0);
  h.waitFrom = Steady::now() - std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(ago));
}

namespace {

HostReport ReportFrom(const std::string& name, const Host& h) {
  // Aggregate order follows the field order of HostReport.
  return {name, h.state, h.detail, h.failures, h.waitSeconds, h.lastOk, h.lastFail, h.waitBegan};
}

}  // namespace

HostReport ReportOfHost(const std::string& host) {
  std::lock_guard<std::mutex> lock(All().mutex);
  const auto it = All().byName.find(host);
  // An unknown host gets a default report without a record being created.
  if (it == All().byName.end()) return HostReport{host, "ok", "", 0, 0, {}, {}, {}};
  return ReportFrom(host, it->second);
}

std::vector<HostReport> TakeChangedHosts() {
  std::lock_guard<std::mutex> lock(All().mutex);
  std::vector<HostReport> out;
  for (auto& [name, h] : All().byName) {
    if (!h.changed) continue;
    h.changed = false;
    out.push_back(ReportFrom(name, h));
  }
  return out;
}

std::vector<std::string> TakeHostNotes() {
  std::vector<std::string> out;
  // Swapping empties only the calling thread's notes.
  out.swap(t_notes);
  return out;
}

void ResetHostCourtesy() {
  std::lock_guard<std::mutex> lock(All().mutex);
  for (auto it = All().byName.begin(); it != All().byName.end();)
    it = it->second.busy ? std::next(it) : All().byName.erase(it);
  t_notes.clear();
}
