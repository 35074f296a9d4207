/*
 * Sleeps for a number of milliseconds scaled by a factor that is read once from the environment.
 * PauseBudget caps the sum of many small pauses by the time it has actually slept.
 */
#include "common/platform/pacing.h"

#include <chrono>
#include <cstdlib>
#include <thread>

double PaceScale() {
  static const double scale = [] {
    const char* v = std::getenv("NEWSDESK_PACE");
    if (!v || !*v) return 1.0;
    char* end = nullptr;
    double d = std::strtod(v, &end);
    // Text that does not start with a number, or a negative number, leaves the default 1. For
    // example, "0.5" halves every pause.
    return (end == v || d < 0) ? 1.0 : d;
  }();
  return scale;
}

namespace {

void SleepMs(double ms) {
  if (ms <= 0) return;
  std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(ms * 1000)));
}

}  // namespace

void Pause(int ms) { SleepMs(ms * PaceScale()); }

// For example, 200 ms at a pace of 0.5 gives a 100 ms bound.
PauseBudget::PauseBudget(int totalMs) : leftMs_(totalMs * PaceScale()) {}

void PauseBudget::Pause(int ms) {
  const double wanted = ms * PaceScale();
  if (leftMs_ <= 0 || wanted <= 0) return;
  // A sleep of a millisecond takes longer on a busy machine: what counts is the time slept.
  const auto start = std::chrono::steady_clock::now();
  SleepMs(wanted < leftMs_ ? wanted : leftMs_);
  // An oversleep can push the budget below zero, and a budget below zero ends every later pause.
  leftMs_ -= std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
