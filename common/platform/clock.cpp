/*
 * Gives the local time as a DateTime, or a value that tests fix, which is held in atomics.
 */
#include "common/platform/clock.h"

#include <atomic>
#include <ctime>
#include <sys/time.h>

namespace {
std::atomic<bool> fixed{false};
std::atomic<double> fixedDays{0};
}  // namespace

DateTime Now() {
  if (fixed.load()) return {fixedDays.load()};
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm local{};
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &local);
  DateTime t = DateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                   local.tm_min, local.tm_sec);
  return t.AddSeconds(tv.tv_usec / 1e6);
}

void SetFixedNow(DateTime t) {
  // The value is stored before the flag is set, so a reader that sees the flag set reads this
  // value.
  fixedDays.store(t.days);
  fixed.store(true);
}

void ClearFixedNow() { fixed.store(false); }
