#pragma once
// What the collection lines share with the monitor window: the settings snapshot
// (written once before any line starts), the pause and monitor switches (atomic
// single flags) and a thread-safe feed of progress lines per monitor pane, which
// the window drains on its own thread.
#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "collector/admission/collector_settings.h"

// The monitor panes, in the order of the window's drop-down list.
enum class Pane { News = 0, Forum = 1, Web = 2, Weibo = 3, Order = 4, Search = 5 };
constexpr int kPaneCount = 6;

// The drop-down caption of a pane ("主采集一线", ...), GBK.
std::string PaneCaption(Pane pane);

class ProgressFeed {
 public:
  void Post(Pane pane, std::string line);
  // Everything posted to the pane since the last drain, oldest first.
  std::vector<std::string> Drain(Pane pane);
  void Clear();

 private:
  static constexpr std::size_t kMaxQueued = 2000;   // a window nobody drains stays small
  std::mutex mutex_;
  std::array<std::deque<std::string>, kPaneCount> queues_;
};

struct CollectorState {
  std::atomic<bool> paused{false};
  std::atomic<bool> monitoring{false};
  std::atomic<bool> debugSwitch{false};
  std::atomic<bool> storeHalted{false};   // storing cannot work (full disk, damaged file): lines rest
  ProgressFeed feed;
};

// The process-wide state.
CollectorState& Collector();

// The snapshot the lines read. SetCollectorSettings is called before any line starts.
const CollectorSettings& Settings();
void SetCollectorSettings(const CollectorSettings& settings);

// A progress line for the pane, only while monitoring is on.
void ReportProgress(Pane pane, const std::string& line);
// A diagnostic line to server.log, only while the debug switch is on
// (message + the byte count etc. as the caller writes it; the date-time is added).
void ReportDiagnostic(const std::string& message);
