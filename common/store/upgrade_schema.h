#pragma once
// Brings an older news.mdb up to the current layout. The only code that issues
// data-definition statements. Runs at every client start and on imported files.
#include <cstdint>
#include <functional>
#include <string>

class Connection;

// True when every step ran (also when nothing was missing, in which case no
// statement at all is issued). On a failure the steps done so far stay done,
// `reportFailure` receives "升级旧版数据库时失败,请和开发人员联系：" followed by the
// database's error text (GBK), and the result is false. `indexProgress` hears how far
// the one-time build of the full-text index of an existing file has come.
bool UpgradeSchema(Connection& db, const std::function<void(const std::string& message)>& reportFailure,
                   const std::function<void(std::int64_t done, std::int64_t total)>& indexProgress = {});
