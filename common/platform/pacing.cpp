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
    return (end == v || d < 0) ? 1.0 : d;
  }();
  return scale;
}

void Pause(int ms) {
  double scaled = ms * PaceScale();
  if (scaled <= 0) return;
  std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(scaled * 1000)));
}

void PauseBudget::Pause(int ms) {
  const int now = ms < leftMs_ ? ms : leftMs_;
  if (now <= 0) return;
  leftMs_ -= now;
  ::Pause(now);
}
