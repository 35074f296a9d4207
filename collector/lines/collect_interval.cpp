#include "collector/lines/collect_interval.h"

#include <algorithm>
#include <cmath>

#include "common/core/gbk.h"
#include "common/net/host_courtesy.h"
#include "common/platform/clock.h"
#include "common/platform/pacing.h"

double SecondsUntilDue(DateTime last, int intervalMinutes) {
  if (last.days == 0) return 0;
  // One second more: the stamps keep whole seconds, so a stamp may lie up to a second
  // before the collection it records.
  const double interval = (intervalMinutes * 60.0 + 1.0) * PaceScale();
  const double since = (Now().days - last.days) * 86400.0;
  if (since < 0) return 0;  // stamped ahead of the clock (a clock set back): due, and stamped anew
  return since >= interval ? 0 : interval - since;
}

double SecondsUntilDue(DateTime last, int intervalMinutes, const std::string& url) {
  return std::max(SecondsUntilDue(last, intervalMinutes), HostWaitSeconds(url));
}

std::string WaitingLine(double seconds) {
  const long s = std::lround(std::ceil(seconds));
  return "都在采集间隔内，"_gbk + std::to_string(s) + "秒后采集下一个  "_gbk + FormatTime(Now());
}
