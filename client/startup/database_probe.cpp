#include "client/startup/database_probe.h"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "client/app/app_context.h"
#include "client/app/collector_control.h"
#include "client/app/cust_log.h"
#include "client/app/prompts.h"
#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"

namespace fs = std::filesystem;

void ProbeDatabase() {
  OpenMainConnection();
  Connection& db = MainConnection();
  db.Open("select * from weblink order by id");
  db.Open("select top 1 * from keystrings");
  db.Open("select top 1 * from newstab");
}

void RemoveJournalFiles(const std::string& path) {
  std::error_code ec;
  fs::remove(path + "-wal", ec);
  fs::remove(path + "-shm", ec);
  fs::remove(path + "-journal", ec);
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
    fs::rename(db, old);
    RemoveJournalFiles(db);
    fs::copy_file(bak, db, fs::copy_options::overwrite_existing);
    ShowMessage("成功恢复数据库，需要退出后重新启动本软件!"_gbk);
    return true;
  } catch (const std::exception& e) {
    ShowMessage("恢复数据库失败:"_gbk + e.what());
    return false;
  }
}

void CopyDatabaseFile(const std::string& source, const std::string& target) {
  // VACUUM INTO writes a consistent copy, whatever sits in the journal.
  const std::string temp = target + ".tmp";
  std::error_code ec;
  fs::remove(temp, ec);
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(source.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    const std::string message = handle ? sqlite3_errmsg(handle) : "cannot open";
    sqlite3_close(handle);
    throw std::runtime_error(message);
  }
  sqlite3_busy_timeout(handle, 10000);
  char* sql = sqlite3_mprintf("VACUUM INTO %Q", temp.c_str());
  char* err = nullptr;
  const int rc = sqlite3_exec(handle, sql, nullptr, nullptr, &err);
  sqlite3_free(sql);
  std::string message = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(handle);
  if (rc != SQLITE_OK) {
    fs::remove(temp, ec);
    throw std::runtime_error(message);
  }
  RemoveJournalFiles(target);
  fs::rename(temp, target);
}

void BackupDatabase() { CopyDatabaseFile(DatabasePath(), InProgramFolder("news.bak")); }

std::string ServerBackupNote() { return "数据库在服务器上，不再备份到本机文件，备份由服务器管理员负责。"_gbk; }

void StartBackupDatabase() {
  std::thread([] {
    try {
      BackupDatabase();
    } catch (const std::exception&) {
    }
  }).detach();
}
