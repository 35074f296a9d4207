#include "client/maintenance/compaction.h"

#include <QApplication>
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "client/app/app_context.h"
#include "client/app/collector_control.h"
#include "client/startup/database_probe.h"
#include "client/app/wait_box.h"
#include "client/maintenance/server_vacuum.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/store/file_replace.h"
#include "common/util/ini.h"

namespace fs = std::filesystem;

bool CompactionDue(const std::string& dbcomp, DateTime now, std::uintmax_t fileBytes) {
  DateTime last;
  double days = 100;
  if (ParseDateTime(dbcomp.empty() ? "1999-01-01" : dbcomp, last)) days = std::floor(now.days - last.days);
  if (days <= 4) return false;
  return fileBytes / 1024 / 1024 >= 5;
}

bool CompactionWorthCopying(std::uintmax_t fileBytes, long long pages, long long freePages) {
  if (fileBytes < kCompactAlwaysBelowBytes) return true;
  if (pages <= 0 || freePages < 0) return true;  // unknown: as before, the compaction decides
  return static_cast<double>(freePages) >= kCompactFreeShare * static_cast<double>(pages);
}

FilePages ReadFilePages(const std::string& db) {
  FilePages out;
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(handle);
    return out;
  }
  sqlite3_busy_timeout(handle, 10000);
  const auto pragma = [&](const char* sql) {
    long long n = -1;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
  };
  out.pages = pragma("PRAGMA page_count");
  out.free = pragma("PRAGMA freelist_count");
  sqlite3_close(handle);
  return out;
}

void CompactDatabaseFile(const std::string& db, const std::string& temp) {
  CopyDatabaseFile(db, temp);
  SetWaitProgress(100, 60);
  // One rename puts the compacted file in place: killed at any moment, the
  // folder holds either the old news.mdb or the new one, whole.
  ReplaceDatabaseFile(temp, db);
}

void RemoveInterruptedFiles() {
  std::error_code ec;
  for (const char* name : {"news_tmp.mdb", "news_tmp.mdb.tmp", "newscc.bak.tmp", "news.mdb.restore",
                           "news.mdb.restore.sql", "news_import.tmp", "news.bak.new"})
    fs::remove(InProgramFolder(name), ec);
}

namespace {

// Behind the wait box: `compact` moves the progress on; the day is noted when it
// succeeds. Failures are silent.
bool CompactBehindWaitBox(const std::function<void()>& compact) {
  ShowWaitBox();
  SetWaitText("正在帮您压缩优化数据库，请耐心等候..."_gbk);
  SetWaitProgress(100, 10);
  QApplication::processEvents();
  try {
    compact();
    SetWaitProgress(100, 100);
    HideWaitBox();
    WriteIniSetting(ProgramFolder(), "sys", "dbcomp", FormatDate(Now()));
    return true;
  } catch (const std::exception&) {
    HideWaitBox();
    return false;
  }
}

}  // namespace

bool RunStartupCompaction() {
  try {
    StopCollector();
  } catch (const std::exception&) {
  }
  const std::string dbcomp = ReadIniSetting(ProgramFolder(), "sys", "dbcomp");
  if (const StoreLocation where = DatabaseLocation(); where.OnServer()) {
    // No file to copy: VACUUM (ANALYZE) gives the room of deleted rows back and
    // refreshes the planner's statistics, on the same days. The server's size is
    // its administrator's to weigh, so only the days count: the member's and the
    // archive's (another member's start or the server's autovacuum may have done it).
    if (!CompactionDue(dbcomp, Now(), UINTMAX_MAX) || !ServerVacuumDue(where.server, kServerVacuumDays)) return false;
    return CompactBehindWaitBox([&] { Connection(where).Execute("VACUUM (ANALYZE)"); });
  }
  RemoveInterruptedFiles();
  const std::string db = DatabasePath();
  std::error_code ec;
  const auto size = fs::file_size(db, ec);
  if (ec) return false;
  if (!CompactionDue(dbcomp, Now(), size)) return false;
  if (const FilePages pages = ReadFilePages(db); !CompactionWorthCopying(size, pages.pages, pages.free)) {
    WriteIniSetting(ProgramFolder(), "sys", "dbcomp", FormatDate(Now()));
    return false;
  }
  return CompactBehindWaitBox([&] {
    // The file before its compaction stays as newscc.bak: the compacted copy takes
    // the name news.mdb by a rename, so the file itself is kept under the second
    // name (a hard link; a copy where the disk has none), never copied beside it.
    FoldJournal(db);
    SetWaitProgress(100, 15);
    const std::string temp = InProgramFolder("news_tmp.mdb");
    SetWaitProgress(100, 20);
    CopyDatabaseFile(db, temp);
    SetWaitProgress(100, 60);
    FoldJournal(db);  // nothing of the file in a journal that would go with it
    RemoveJournalFiles(db);
    ReplaceDatabaseFile(temp, db, InProgramFolder("newscc.bak"));
    SetWaitProgress(100, 80);
  });
}
