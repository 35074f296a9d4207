#pragma once
// The interval the user sets between two requests of one source, subscribed page or
// search source. Each thing's last collection is stamped in the store (cjdt), so the
// interval holds across restarts of the collector. Like every pause of the product
// the interval is scaled by the pace (NEWSDESK_PACE; 0 makes everything due at once).
#include <string>

#include "common/core/datetime.h"

// Seconds (scaled) before a thing last collected at `last` is due again; 0 when it is
// due now. A thing never collected (day 0) is due; so is one stamped more than a minute
// ahead of the clock (a clock set back), which its next collection stamps anew.
double SecondsUntilDue(DateTime last, int intervalMinutes);
// The same, and not before the host of `url` may be asked again (host_courtesy.h).
double SecondsUntilDue(DateTime last, int intervalMinutes, const std::string& url);

// The line to the monitor pane while every thing is inside its interval.
std::string WaitingLine(double seconds);
