#include "collector/lines/collect_interval.h"

#include <algorithm>
#include <cmath>

#include "common/core/gbk.h"
#include "common/net/host_courtesy.h"
#include "common/platform/clock.h"
#include "common/platform/pacing.h"

namespace {
constexpr double kFarAheadSeconds = 60;
}  // namespace

double SecondsUntilDue(DateTime last, int intervalMinutes) {
  if (last.days == 0) return 0;
  // One second more (unless nothing waits): the stamps keep whole seconds, so a stamp
  // may lie up to a second before the collection it records.
  const double pace = PaceScale();
  const double interval = pace > 0 ? intervalMinutes * 60.0 * pace + 1.0 : 0.0;
  double since = last.SecondsTo(Now());
  // A stamp a little ahead is a stamp of just now (stamps are rounded to the second);
  // one far ahead means the clock was set back: due, and stamped anew.
  if (since < -kFarAheadSeconds) return 0;
  if (since < 0) since = 0;
  return since >= interval ? 0 : interval - since;
}

double SecondsUntilDue(DateTime last, int intervalMinutes, const std::string& url) {
  return std::max(SecondsUntilDue(last, intervalMinutes), HostWaitSeconds(url));
}

std::vector<KeywordRow> DueKeywords(const std::vector<KeywordRow>& rotation, int intervalMinutes, double& firstDue) {
  std::vector<KeywordRow> due;
  firstDue = -1;
  for (const KeywordRow& k : rotation) {
    const double left = SecondsUntilDue(k.stamp, intervalMinutes);
    if (left <= 0)
      due.push_back(k);
    else if (firstDue < 0 || left < firstDue)
      firstDue = left;
  }
  return due;
}

std::string WaitingLine(double seconds) {
  const long s = std::lround(std::ceil(seconds));
  return "都在采集间隔内，"_gbk + std::to_string(s) + "秒后采集下一个  "_gbk + FormatTime(Now());
}
