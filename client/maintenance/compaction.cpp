/*
 * Decides on and runs the start-up compaction. RunStartupCompaction stops the collector and reads
 * the last compaction day from the ini. It hands the store place rules built from CompactionDue,
 * CompactionWorthCopying (fed by ReadFilePages) and RemoveInterruptedFiles. The place weighs them
 * and, when it answers Compact, compacts behind the wait box. "dbcomp" is written only after a
 * success or when the place says to note the day.
 */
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
#include "common/store/store_place.h"
#include "common/util/ini.h"

namespace fs = std::filesystem;

bool CompactionDue(const std::string& dbcomp, DateTime now, std::uintmax_t fileBytes) {
  DateTime last;
  double days = 100;
  // An unreadable day keeps days at 100, which is due; five days since the last gives 5, above 4,
  // while four days is not due.
  if (ParseDateTime(dbcomp.empty() ? "1999-01-01" : dbcomp, last)) days = std::floor(now.days - last.days);
  if (days <= 4) return false;
  // Integer division floors: 5,242,879 bytes gives 4 and is not due, 5,242,880 gives 5.
  return fileBytes / 1024 / 1024 >= 5;
}

bool CompactionWorthCopying(std::uintmax_t fileBytes, long long pages, long long freePages) {
  if (fileBytes < kCompactAlwaysBelowBytes) return true;
  if (pages <= 0 || freePages < 0) return true;  // unknown: as before, the compaction decides
  // 10,000 pages with 2,500 free is worth copying (2,500 >= 2,500.0); with 2,499 free it is not.
  return static_cast<double>(freePages) >= kCompactFreeShare * static_cast<double>(pages);
}

FilePages ReadFilePages(const std::string& db) {
  FilePages out;
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite may hand back a handle even when opening fails, so it is closed here too.
    sqlite3_close(handle);
    return out;
  }
  sqlite3_busy_timeout(handle, 10000);
  const auto pragma = [&](const char* sql) {
    // Stays -1 when the statement cannot be prepared or yields no row.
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
  // The copy is the long part: progress reads 60 of 100 before the rename.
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
  // Lets the wait box paint before the compaction blocks the event loop.
  QApplication::processEvents();
  try {
    compact();
    SetWaitProgress(100, 100);
    HideWaitBox();
    // Written only here on success; a throw skips it, so the next start tries again.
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
    // A collector that cannot be stopped does not stop the compaction.
    StopCollector();
  } catch (const std::exception&) {
  }
  const std::string dbcomp = ReadIniSetting(ProgramFolder(), "sys", "dbcomp");
  StorePlace::Compaction rules;
  // Captures dbcomp by reference; the place uses these rules only within this function, while
  // dbcomp lives.
  rules.due = [&](std::uintmax_t bytes) { return CompactionDue(dbcomp, Now(), bytes); };
  rules.worthCopying = [](const std::string& db, std::uintmax_t bytes) {
    const FilePages pages = ReadFilePages(db);
    return CompactionWorthCopying(bytes, pages.pages, pages.free);
  };
  rules.archiveDue = [](const std::string& conninfo) { return ServerVacuumDue(conninfo, kServerVacuumDays); };
  rules.clearInterrupted = [] { RemoveInterruptedFiles(); };
  rules.progress = [](int percent) { SetWaitProgress(100, percent); };
  const std::unique_ptr<StorePlace> place = PlaceOf(DatabaseLocation());
  switch (place->WeighCompaction(rules)) {
    case StorePlace::CompactionStep::NotDue:
      return false;
    case StorePlace::CompactionStep::NoteTheDay:
      WriteIniSetting(ProgramFolder(), "sys", "dbcomp", FormatDate(Now()));
      return false;
    case StorePlace::CompactionStep::Compact:
      break;
  }
  return CompactBehindWaitBox([&] { place->Compact(rules); });
}
