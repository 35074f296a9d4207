#pragma once
// How the collector treats the web sites it asks, so that no site has reason to ban
// the user: one request at a time per host (across every thread of the process); a
// host that answers 429 or 503 with Retry-After is not asked again before that time;
// a host that keeps failing is left alone for a while that doubles with each further
// failure, up to a few hours. HttpGet goes through here once the process turns it on
// (the collector does; the client asks a site only when the user says so).
//
// Waits are stored as the site or the back-off asks for them (seconds) and take effect
// scaled by the pace (NEWSDESK_PACE), as every pause of the product does.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/datetime.h"

// Thrown instead of making a request to a host that is being left alone.
class HostDeferred : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void EnableHostCourtesy(bool on);
bool HostCourtesyOn();

// The lower-case host name of an address ("" when it has none).
std::string HostOf(std::string_view url);

// Seconds of a Retry-After value, either a number of seconds or an HTTP date (taken
// against `now`, seconds since the epoch); -1 when it reads as neither.
long RetryAfterSeconds(std::string_view value, long long now);

// The wait after `failures` failures in a row: none for the first two, then one minute,
// doubling with each further failure, at most four hours.
long BackoffSeconds(int failures);

// One request's turn at its host: waits while another thread asks the same host, and
// throws HostDeferred while the host is left alone. Does nothing while courtesy is off.
class HostTurn {
 public:
  explicit HostTurn(const std::string& url);
  ~HostTurn();
  HostTurn(const HostTurn&) = delete;
  HostTurn& operator=(const HostTurn&) = delete;

  // The host answered with `status`; `retryAfter` is its Retry-After header ("" when none).
  void Answered(long status, const std::string& retryAfter);
  // No answer came (no connection, a time-out, a broken answer).
  void Failed(const std::string& why);

 private:
  std::string host_;
  bool held_ = false;
};

// What is known of one host that did not simply answer.
struct HostReport {
  std::string host;
  std::string state;     // "ok", "failing", "backoff", "waiting" (asked to come back later)
  std::string detail;    // a line for the user (GBK)
  int failures = 0;      // failures in a row
  long waitSeconds = 0;  // the wait set by the last Retry-After or back-off, unscaled
  DateTime lastOk{};
  DateTime lastFail{};
  DateTime waitBegan{};  // when that wait began
};

// Seconds (scaled by the pace) before the host of `url` may be asked again; 0 when now.
double HostWaitSeconds(const std::string& url);
// The report of a host; state "ok" and no failures for a host never troubled.
HostReport ReportOfHost(const std::string& host);
// The reports of hosts whose state changed since the last call (each host once).
std::vector<HostReport> TakeChangedHosts();
// The notes for the monitor pane that the requests of the calling thread caused since
// its last call (a host failing, backed off, asking to wait, answering again).
std::vector<std::string> TakeHostNotes();
// Takes back what an earlier run of the program knew of a host (a report it kept):
// its failures in a row, its state and line, and its wait, counted on from when it
// began. A host this run has already asked keeps what this run knows.
void RestoreHost(const HostReport& kept);
// Forgets every host (tests).
void ResetHostCourtesy();
