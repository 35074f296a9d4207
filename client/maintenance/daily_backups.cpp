#include "client/maintenance/daily_backups.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>

#include "client/app/app_context.h"
#include "common/platform/program_folder.h"
#include "common/store/file_checks.h"
#include "common/store/file_replace.h"

namespace fs = std::filesystem;

namespace {

const std::regex kBackupName(R"(news-(\d{4}-\d{2}-\d{2})\.bak)");

std::vector<std::pair<std::string, std::string>> DatedBackups() {  // (date, path), newest first
  std::vector<std::pair<std::string, std::string>> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(BackupFolder(), ec)) {
    std::smatch m;
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, m, kBackupName)) found.emplace_back(m[1], entry.path().string());
  }
  std::sort(found.rbegin(), found.rend());
  return found;
}

std::string DateOfFile(const std::string& path) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return "";
  const auto since = std::chrono::file_clock::to_sys(written);
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(since));
  std::tm local{};
  localtime_r(&t, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return buf;
}

BackupFile Describe(const std::string& path, const std::string& date) {
  BackupFile b;
  b.path = path;
  b.date = date;
  std::error_code ec;
  b.bytes = fs::file_size(path, ec);
  b.items = CountItems(path);
  return b;
}

}  // namespace

std::string BackupFolder() { return InProgramFolder("backup/"); }

bool MakeStartupBackup(DateTime now) {
  fs::create_directories(BackupFolder());
  const std::string dated = BackupFolder() + "news-" + FormatDate(now) + ".bak";
  const std::string fresh = dated + ".new";
  CopyDatabaseFile(DatabasePath(), fresh);
  if (!QuickCheck(fresh)) {
    fs::remove(fresh);
    return false;
  }
  ReplaceDatabaseFile(fresh, dated);
  // news.bak: the same file under a second name where the disk allows it.
  const std::string bak = InProgramFolder("news.bak");
  const std::string bakNew = bak + ".new";
  std::error_code ec;
  fs::remove(bakNew, ec);
  fs::create_hard_link(dated, bakNew, ec);
  if (ec) fs::copy_file(dated, bakNew);
  ReplaceDatabaseFile(bakNew, bak);
  const auto backups = DatedBackups();
  for (std::size_t i = kDailyBackups; i < backups.size(); ++i) fs::remove(backups[i].second, ec);
  return true;
}

std::vector<BackupFile> ListBackups() {
  std::vector<BackupFile> out;
  for (const auto& [date, path] : DatedBackups()) out.push_back(Describe(path, date));
  const std::string bak = InProgramFolder("news.bak");
  if (out.empty() && fs::exists(bak)) out.push_back(Describe(bak, DateOfFile(bak)));
  return out;
}
