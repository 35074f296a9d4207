#pragma once
// The status bar's word on hosts the collector cannot reach: "采集受阻: N 个网站无法访问"
// from the kind "host" rows of collectstate, with each host's line in the tooltip.
#include <string>
#include <vector>

class Connection;
class QLabel;
class QStatusBar;

struct CollectTrouble {
  std::string text;                  // "" when every host answers (GBK)
  std::vector<std::string> details;  // one line per host that does not (GBK)
};

// The hosts whose row says "failing" or "backoff"; nothing when the table cannot be read.
CollectTrouble ReadCollectTrouble(Connection& db);

// A label added to the status bar that shows ReadCollectTrouble on `db` now and every
// 15 seconds; hidden while there is nothing to say.
QLabel* AddCollectTroubleLabel(QStatusBar* bar, Connection& db);
