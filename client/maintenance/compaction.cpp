#include "client/maintenance/compaction.h"

#include <QApplication>

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "client/app/app_context.h"
#include "client/app/collector_control.h"
#include "client/startup/database_probe.h"
#include "client/app/wait_box.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/util/ini.h"

namespace fs = std::filesystem;

bool CompactionDue(const std::string& dbcomp, DateTime now, std::uintmax_t fileBytes) {
  DateTime last;
  double days = 100;
  if (ParseDateTime(dbcomp.empty() ? "1999-01-01" : dbcomp, last)) days = std::floor(now.days - last.days);
  if (days <= 4) return false;
  return fileBytes / 1024 / 1024 >= 5;
}

namespace {

// On a server there is no file to copy: VACUUM (ANALYZE) gives the room of deleted
// rows back and refreshes the planner's statistics, on the same days. Its size is
// the administrator's to weigh, so only the days count.
bool CompactServerDatabase(const StoreLocation& where) {
  if (!CompactionDue(ReadIniSetting(ProgramFolder(), "sys", "dbcomp"), Now(), UINTMAX_MAX)) return false;
  ShowWaitBox();
  SetWaitText("正在帮您压缩优化数据库，请耐心等候..."_gbk);
  SetWaitProgress(100, 10);
  QApplication::processEvents();
  try {
    Connection db(where);
    db.Execute("VACUUM (ANALYZE)");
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
  if (const StoreLocation where = DatabaseLocation(); where.OnServer()) return CompactServerDatabase(where);
  const std::string db = DatabasePath();
  std::error_code ec;
  const auto size = fs::file_size(db, ec);
  if (ec) return false;
  if (!CompactionDue(ReadIniSetting(ProgramFolder(), "sys", "dbcomp"), Now(), size)) return false;
  ShowWaitBox();
  SetWaitText("正在帮您压缩优化数据库，请耐心等候..."_gbk);
  SetWaitProgress(100, 10);
  QApplication::processEvents();
  fs::copy_file(db, InProgramFolder("newscc.bak"), fs::copy_options::overwrite_existing, ec);
  try {
    SetWaitProgress(100, 15);
    const std::string temp = InProgramFolder("news_tmp.mdb");
    SetWaitProgress(100, 20);
    CopyDatabaseFile(db, temp);
    SetWaitProgress(100, 60);
    RemoveJournalFiles(db);
    fs::copy_file(temp, db, fs::copy_options::overwrite_existing);
    SetWaitProgress(100, 80);
    fs::remove(temp);
    SetWaitProgress(100, 100);
    HideWaitBox();
    WriteIniSetting(ProgramFolder(), "sys", "dbcomp", FormatDate(Now()));
    return true;
  } catch (const std::exception&) {
    HideWaitBox();
    return false;
  }
}
