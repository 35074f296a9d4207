#pragma once
// The interval the user sets between two requests of one source, subscribed page or
// search source. Each thing's last collection is stamped in the store (cjdt), so the
// interval holds across restarts of the collector. Like every pause of the product
// the interval is scaled by the pace (NEWSDESK_PACE; 0 makes everything due at once).
#include <string>
#include <vector>

#include "collector/admission/admission.h"
#include "common/core/datetime.h"

// Seconds (scaled) before a thing last collected at `last` is due again; 0 when it is
// due now. A thing never collected (day 0) is due; so is one stamped more than a minute
// ahead of the clock (a clock set back), which its next collection stamps anew.
double SecondsUntilDue(DateTime last, int intervalMinutes);
// The same, and not before the host of `url` may be asked again (host_courtesy.h).
double SecondsUntilDue(DateTime last, int intervalMinutes, const std::string& url);

// The keywords of a search line's rotation that are due (never searched by the line,
// as a keyword added just now, or searched an interval ago), in the rotation's order.
// `firstDue` becomes the seconds until the first of the others is due, -1 when none
// waits. The line's stamp of each keyword (cjdt1, cjdt2, cjdt3) is its last search.
std::vector<KeywordRow> DueKeywords(const std::vector<KeywordRow>& rotation, int intervalMinutes, double& firstDue);

// The line to the monitor pane while every thing is inside its interval.
std::string WaitingLine(double seconds);
