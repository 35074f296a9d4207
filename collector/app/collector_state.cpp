#include "collector/app/collector_state.h"

#include <memory>

#include "collector/app/server_log.h"
#include "common/core/gbk.h"

std::string PaneCaption(Pane pane) {
  switch (pane) {
    case Pane::News: return "主采集一线"_gbk;
    case Pane::Forum: return "主采集二线"_gbk;
    case Pane::Web: return "自定义信息源采集"_gbk;
    case Pane::Weibo: return "微博主采集"_gbk;
    case Pane::Order: return "订阅网页采集"_gbk;
    case Pane::Search: return "搜索源采集"_gbk;
  }
  return {};
}

void ProgressFeed::Post(Pane pane, std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& q = queues_[static_cast<int>(pane)];
  q.push_back(std::move(line));
  while (q.size() > kMaxQueued) q.pop_front();
}

std::vector<std::string> ProgressFeed::Drain(Pane pane) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& q = queues_[static_cast<int>(pane)];
  std::vector<std::string> lines(std::make_move_iterator(q.begin()), std::make_move_iterator(q.end()));
  q.clear();
  return lines;
}

void ProgressFeed::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& q : queues_) q.clear();
}

CollectorState& Collector() {
  static CollectorState state;
  return state;
}

namespace {
// Replaced only before the lines start (and by tests between runs); readers keep
// the snapshot they were given alive through the shared pointer.
std::mutex settingsMutex;
std::shared_ptr<const CollectorSettings> currentSettings =
    std::make_shared<const CollectorSettings>(CollectorSettings::Defaults());
}  // namespace

const CollectorSettings& Settings() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  return *currentSettings;
}

void SetCollectorSettings(const CollectorSettings& settings) {
  auto next = std::make_shared<const CollectorSettings>(settings);
  std::lock_guard<std::mutex> lock(settingsMutex);
  // The previous snapshot is kept for the life of the process: a line that is
  // still running may hold a reference to it.
  static std::vector<std::shared_ptr<const CollectorSettings>> retired;
  retired.push_back(currentSettings);
  currentSettings = std::move(next);
  Collector().debugSwitch = settings.debugSwitch;
}

void ReportProgress(Pane pane, const std::string& line) {
  if (Collector().monitoring) Collector().feed.Post(pane, line);
}

void ReportDiagnostic(const std::string& message) {
  if (Collector().debugSwitch) ServerLog(message);
}
