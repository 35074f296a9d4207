#include "collector/app/collector_startup.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <thread>

#include "collector/admission/built_in_engines.h"
#include "collector/app/collector_state.h"
#include "common/store/purge_due.h"
#include "collector/lines/line_thread.h"
#include "collector/search/search_source.h"
#include "collector/app/server_log.h"
#include "common/core/gbk.h"
#include "common/net/fetch.h"
#include "common/platform/program_folder.h"
#include "common/store/batched_delete.h"
#include "common/store/claims.h"
#include "common/store/connection.h"
#include "common/store/file_checks.h"
#include "common/store/file_health.h"
#include "common/platform/clock.h"
#include "common/store/store_location.h"
#include "common/store/store_place.h"
#include "common/util/ini.h"

namespace {

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

void RefuseDamagedDatabase() {
  const std::string line = "数据文件news.mdb已损坏，采集程序不在损坏的文件上工作，已退出；请启动客户端，按提示恢复数据文件:"_gbk;
  ServerLog(line);
  std::fprintf(stderr, "%s%s\n", GbkToUtf8(line).c_str(), FormatDateTime(Now()).c_str());
}

StartupResult InitialiseCollector() {
  StartupResult result;
  CollectorSettings& s = result.settings;
  s = CollectorSettings::Defaults();
  s.programFolder = ProgramFolder();

  ResetServerLog();
  ServerLog("启动:"_gbk);

  try {
    s.productName = ReadIniSetting(s.programFolder, "sys", "softname");
    s.debugSwitch = EqualsNoCase(ReadIniSetting(s.programFolder, "sys", "Detail"), "YES");
    s.enginesOff = EnginesSwitchedOff(s.programFolder);
  } catch (const std::exception&) {
    // an unreadable news.ini leaves the name empty and the diagnostics off
  }
  ServerLog("进入初始化:"_gbk);

  const StoreLocation store = StoreLocationIn(s.programFolder);
  const std::unique_ptr<StorePlace> place = PlaceOf(store);
  if (!place->Present()) {
    ServerLog("丢失news.mdb文件:"_gbk);
    result.outcome = StartupOutcome::MissingDatabase;
    return result;
  }
  if (place->DamagedAtStart()) {
    RefuseDamagedDatabase();
    result.outcome = StartupOutcome::DamagedDatabase;
    return result;
  }
  try {
    result.connection = std::make_unique<Connection>(store);
    result.connection->Open("select * from sysset");
  } catch (const std::exception& e) {
    if (FaultOfMessage(e.what()) == FileFault::Damaged) {
      RefuseDamagedDatabase();
      result.connection.reset();
      result.outcome = StartupOutcome::DamagedDatabase;
      return result;
    }
    ServerLog("打开数据库失败:"_gbk);
    result.connection.reset();
    result.outcome = StartupOutcome::DatabaseFailed;
    return result;
  }

  auto log = [](const std::string& message) { ServerLog(message); };
  result.settingsRead = ReadSettingsRow(*result.connection, s, log);

  ServerLog("生成过滤词:"_gbk);
  s.filterList = BuildFilterList(*result.connection, log);
  s.searchSources = AnySearchSourceEnabled(*result.connection);
  result.outcome = StartupOutcome::Ready;
  return result;
}

void ApplySettings(const CollectorSettings& settings) {
  SetCollectorSettings(settings);
  ProxySettings proxy;
  proxy.enabled = settings.proxyOn;
  proxy.host = settings.proxyHost;
  proxy.port = settings.proxyPort;
  SetProxySettings(proxy);
}

void PurgeOldItems(Connection& db, int days) {
  const std::string n = std::to_string(days);
  try {
    // In batches: after a long absence most of the file may be expired, and one
    // statement would keep the client from marking its pages' items seen meanwhile.
    // Each delete only where its check finds something due: a start a few minutes
    // after the last finds nothing, and the deletes would read the archive for it.
    if (ExpiredItemsDue(db, "newstab", days)) DeleteInBatches(db, "newstab", " dtime<now-" + n);
    if (ExpiredItemsDue(db, "blogstab", days)) DeleteInBatches(db, "blogstab", "dtime<now-" + n);
    db.Execute("delete from keystrings where clsid not in (select clsid from clstab)");
    if (OrphanedItemsDue(db))
      DeleteInBatches(db, "newstab", "keyword not in (select keyword from keystrings where isvalid=true)");
    db.Execute("update clstab set iord=clsid where iord=null or iord=0");
  } catch (const std::exception&) {
    // the purge stops at its first failure, silently
  }
}

void StartupPurge(Connection& db, int days) {
  if (TakeDailyPurge(db)) PurgeOldItems(db, days);
}

void StartPurgeThread(int days) {
  std::thread([days] {
    try {
      Connection db(StoreLocationIn(ProgramFolder()));
      StartupPurge(db, days);
    } catch (const std::exception&) {
    }
  }).detach();
}

void StartAllLines() {
  ServerLog("启动采集一线:"_gbk);
  StartLine("downloadthread");
  ServerLog("启动自定义信息源采集:"_gbk);
  StartLine("webthread");
  ServerLog("启动采集二线:"_gbk);
  StartLine("bbsthread");
  ServerLog("启动订阅采集:"_gbk);
  StartLine("orderthread");
  ServerLog("启动微博采集:"_gbk);
  if (Settings().weibo) StartLine("weibo");
  ServerLog("启动搜索源采集:"_gbk);
  if (Settings().searchSources) StartLine("searchthread");
}
