#pragma once
// Wall-clock and CPU time of a piece of work. On a machine shared with compilers
// the wall time swings; the CPU time the calling thread spent varies far less, so
// the benchmarks report both.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

struct Took {
  double wallMs = 0;
  double cpuMs = 0;
};

inline double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

inline Took Time(const std::function<void()>& work) {
  const auto wall = std::chrono::steady_clock::now();
  const double cpu = ThreadCpuMs();
  work();
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count(),
          ThreadCpuMs() - cpu};
}

// The medians of wall and CPU times, each taken on its own.
inline Took Median(const std::vector<Took>& runs) {
  std::vector<double> wall, cpu;
  for (const Took& t : runs) {
    wall.push_back(t.wallMs);
    cpu.push_back(t.cpuMs);
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

}  // namespace bench
