#pragma once
// When each engine of a search line last finished a keyword (table enginestamps). The
// line stamps the keyword itself (cjdt1, cjdt2, cjdt3) only once every engine has had
// it, and the client may end the collector at any moment (it restarts it after every
// change the user makes): a run cut in the middle of a keyword would otherwise ask the
// engines that already answered again at once. The next run skips those inside the
// interval and asks only the others.
#include <functional>
#include <string>

class Connection;

// Runs `search` (its errors its own business) unless `engine` finished the keyword
// within `intervalMinutes` (collect_interval.h), then stamps the engine's search of
// it. Store errors count as "not searched" and are otherwise ignored.
void SearchOncePerInterval(Connection& db, const std::string& engine, int keywordId, int intervalMinutes,
                           const std::function<void()>& search);
