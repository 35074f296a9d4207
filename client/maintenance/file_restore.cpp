/*
 * Swaps news.mdb for another file: RestoreFromBackup copies a chosen backup and
 * RecoverReadableData salvages the readable rows, and both go through Replace. Replace counts the
 * items, releases the file, has the new copy written beside the database, and hands it to
 * ReplaceDatabaseFile along with the aside path. The counts and aside path collected in
 * FileRestore then feed FileRestoredText, which builds the user's message.
 */
#include "client/maintenance/file_restore.h"

#include <filesystem>
#include <functional>

#include "client/app/app_context.h"
#include "client/app/collector_control.h"
#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/store/file_checks.h"
#include "common/store/file_recover.h"
#include "common/store/file_replace.h"

namespace fs = std::filesystem;

namespace {

// Connections are closed before the collector is stopped. A failure to stop the collector is
// swallowed, so the replacement still goes ahead.
void LetGoOfTheFile() {
  CloseAllConnections();
  try {
    StopCollector();
  } catch (const std::exception&) {
  }
}

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

std::string AsideName(const std::string& kind, DateTime now) {
  const std::string stem = InProgramFolder("news." + kind + "-" + FormatDate(now));
  std::string name = stem + ".mdb";
  // Numbering starts at 2 and counts up while the name is taken. For example, with stem.mdb and
  // stem-2.mdb both present, the result is stem-3.mdb.
  for (int n = 2; fs::exists(name); ++n) name = stem + "-" + std::to_string(n) + ".mdb";
  return name;
}

namespace {

// `make` writes the new file (a path beside news.mdb), which then takes its place.
FileRestore Replace(const std::string& aside, const std::function<void(const std::string& db, const std::string& fresh)>& make) {
  FileRestore r;
  r.aside = aside;
  const std::string db = DatabasePath();
  r.itemsBefore = CountItems(db);
  LetGoOfTheFile();
  const std::string fresh = db + ".restore";
  std::error_code ec;
  // Any .restore file left by an earlier attempt is removed first, with errors ignored, so make
  // always writes to a path that is free.
  fs::remove(fresh, ec);
  make(db, fresh);
  ReplaceDatabaseFile(fresh, db, aside);
  r.itemsAfter = CountItems(db);
  return r;
}

}  // namespace

FileRestore RestoreFromBackup(const std::string& backup, const std::string& aside) {
  return Replace(aside, [&](const std::string&, const std::string& fresh) { fs::copy_file(backup, fresh); });
}

FileRestore RecoverReadableData(const std::string& aside) {
  return Replace(aside, [](const std::string& db, const std::string& fresh) { RecoverReadableRows(db, fresh); });
}

std::string ItemCountText(long long items) {
  // A negative count, such as FileRestore's default of -1, gives the cannot-count text instead of
  // a number.
  return items < 0 ? "无法清点"_gbk : std::to_string(items) + " 条"_gbk;
}

std::string FileRestoredText(const FileRestore& r) {
  return "数据文件已恢复。\n恢复前的信息："_gbk + ItemCountText(r.itemsBefore) + "\n恢复后的信息："_gbk +
         ItemCountText(r.itemsAfter) + "\n原来的文件保留为 "_gbk + Utf8ToGbk(FileName(r.aside)) +
         "。\n\n成功恢复数据库，需要退出后重新启动本软件!"_gbk;
}
