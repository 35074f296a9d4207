#include "client/startup/database_probe.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "client/app/app_context.h"
#include "client/app/collector_control.h"
#include "client/app/cust_log.h"
#include "client/app/prompts.h"
#include "client/maintenance/daily_backups.h"
#include "common/platform/background_priority.h"
#include "common/platform/clock.h"
#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/store/store_place.h"

namespace fs = std::filesystem;

void ProbeDatabase() {
  OpenMainConnection();
  Connection& db = MainConnection();
  // A server database its administrator created empty answers and holds nothing yet:
  // the schema upgrade that follows gives it the shipped layout and rows.
  if (db.Place().AwaitsLayout(db)) return;
  db.Open("select * from weblink order by id");
  db.Open("select top 1 * from keystrings");
  db.Open("select top 1 * from newstab");
}

bool RecoverDatabase(const std::string& error) {
  ShowMessage("打开数据文件出错:"_gbk + error);
  const std::string bak = InProgramFolder("news.bak");
  if (!fs::exists(bak)) return false;
  if (!AskYesNo("检测到有备份数据库，是否需要将上次备份的数据库文件恢复？"_gbk, "恢复库文件确认"_gbk)) return false;
  try {
    CloseAllConnections();
    try {
      StopCollector();
    } catch (const std::exception&) {
    }
    CustLog("恢复备份数据库:"_gbk);
    const std::string db = DatabasePath();
    const std::string old = InProgramFolder("news.old");
    // The copy is made beside the file first, then takes its place in one rename,
    // the damaged file kept as news.old: news.mdb exists at every moment.
    const std::string copy = db + ".restore";
    fs::copy_file(bak, copy, fs::copy_options::overwrite_existing);
    ReplaceDatabaseFile(copy, db, old);
    ShowMessage("成功恢复数据库，需要退出后重新启动本软件!"_gbk);
    return true;
  } catch (const std::exception& e) {
    ShowMessage("恢复数据库失败:"_gbk + e.what());
    return false;
  }
}

namespace {

// The backup threads under way: the exit sets `stop` and waits for `running` to
// fall to 0.
struct BackupRun {
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable ended;
  int running = 0;
};

BackupRun& TheBackupRun() {
  static BackupRun* run = new BackupRun;  // never destroyed: the thread may outlive main
  return *run;
}

}  // namespace

void BackupDatabase() { MakeStartupBackup(Now()); }

std::string ServerBackupNote() { return "数据库在服务器上，不再备份到本机文件，备份由服务器管理员负责。"_gbk; }

void StartBackupDatabase() {
  BackupRun& run = TheBackupRun();
  {
    const std::lock_guard<std::mutex> hold(run.lock);
    if (run.running == 0) run.stop = false;  // a stop is for the copies under way
    ++run.running;
  }
  std::thread([&run] {
    // The day's copy and its check read and write the whole file: behind the window's
    // own start and whatever the user does, never before it.
    LowerThisThreadsPriority();
    try {
      MakeStartupBackup(Now(), &run.stop);
    } catch (const std::exception&) {
    }
    const std::lock_guard<std::mutex> hold(run.lock);
    --run.running;
    run.ended.notify_all();
  }).detach();
}

bool StopBackupDatabase(int waitMs) {
  BackupRun& run = TheBackupRun();
  std::unique_lock<std::mutex> hold(run.lock);
  run.stop = true;
  return run.ended.wait_for(hold, std::chrono::milliseconds(waitMs), [&] { return run.running == 0; });
}
