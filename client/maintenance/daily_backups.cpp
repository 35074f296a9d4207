/*
 * Makes, keeps and lists the daily backups of news.mdb. PlanStartupBackup clears what an
 * interrupted copy left and chooses a step from the files and the free space. TakeStartupBackup
 * carries that step out: it copies to a ".new" file and checks it. It then renames it into place,
 * points news.bak at it and prunes the oldest. ListBackups and the two no-room texts read the same
 * folder and plan for display and the log.
 */
#include "client/maintenance/daily_backups.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>

#include "client/app/app_context.h"
#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/store/file_checks.h"
#include "common/store/file_replace.h"

namespace fs = std::filesystem;

namespace {

// The captured date, yyyy-MM-dd, sorts as text in the order of the days.
const std::regex kBackupName(R"(news-(\d{4}-\d{2}-\d{2})\.bak)");
// What a copy is written as before it has passed its check and taken its name,
// with the journal SQLite keeps beside a file it writes.
const std::regex kUnfinishedName(R"(news-\d{4}-\d{2}-\d{2}\.bak\.new(\.tmp)?(-journal|-wal|-shm)?)");

std::vector<std::pair<std::string, std::string>> DatedBackups() {  // (date, path), newest first
  std::vector<std::pair<std::string, std::string>> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(BackupFolder(), ec)) {
    std::smatch m;
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, m, kBackupName)) found.emplace_back(m[1], entry.path().string());
  }
  // Reverse iterators sort descending, so the newest date comes first; a missing folder gives an
  // empty list through the error code.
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

// 0 for a file that does not exist, so a missing WAL adds nothing to the need.
std::uint64_t SizeOr0(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  return ec ? 0 : n;
}

std::string NewsBak() { return InProgramFolder("news.bak"); }

// A start ended while it copied (the client closed, the machine off) leaves its
// unfinished copy: as large as the file, and never finished by anyone else.
void RemoveUnfinishedCopies() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(BackupFolder(), ec)) {
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, kUnfinishedName)) fs::remove(entry.path(), ec);
  }
  // Leftovers of PointNewsBakAt beside news.mdb.
  for (const char* left : {".new", ".new.tmp", ".new.tmp-journal"}) fs::remove(NewsBak() + left, ec);
}

// A 300 MB file with a 20 MB WAL needs 320 MB and must leave 512 MB: 832 MB free is enough, 800 MB
// is not.
bool EnoughRoom(std::uint64_t freeBytes, std::uint64_t need, std::uint64_t leave) { return freeBytes >= need + leave; }

// news.bak the newest backup: the same file under a second name where the disk
// allows it; elsewhere a copy, made only when the one there is older and the disk
// has the room.
void PointNewsBakAt(const std::string& dated, const FreeSpaceProbe& freeBytes, std::uint64_t leave) {
  const std::string bak = NewsBak();
  std::error_code ec;
  // Already one file under two names: nothing to do.
  if (fs::exists(bak) && fs::equivalent(bak, dated, ec)) return;
  const std::string bakNew = bak + ".new";
  // A leftover .new would make the hard link fail.
  fs::remove(bakNew, ec);
  ec.clear();
  fs::create_hard_link(dated, bakNew, ec);
  // Where the hard link fails, a copy, skipped when news.bak is at least as new as the dated file
  // or the disk lacks the room.
  if (ec) {
    std::error_code age;
    if (fs::exists(bak) && fs::last_write_time(bak, age) >= fs::last_write_time(dated, age)) return;
    if (!EnoughRoom(freeBytes(ProgramFolder()), SizeOr0(dated), leave)) return;
    fs::copy_file(dated, bakNew);
  }
  ReplaceDatabaseFile(bakNew, bak);
}

}  // namespace

std::string BackupFolder() { return InProgramFolder("backup/"); }

BackupPlan PlanStartupBackup(DateTime now, const FreeSpaceProbe& freeBytes) {
  fs::create_directories(BackupFolder());
  RemoveUnfinishedCopies();
  BackupPlan plan;
  plan.todays = BackupFolder() + "news-" + FormatDate(now) + ".bak";
  const auto backups = DatedBackups();
  if (!backups.empty()) plan.newest = backups.front().first;
  const std::uint64_t file = SizeOr0(DatabasePath());
  plan.needBytes = file + SizeOr0(DatabasePath() + "-wal");
  // A 300 MB file must leave 512 MB; a 2 GB file must leave 2 GB.
  plan.leaveBytes = std::max(file, kBackupLeavesAtLeastBytes);
  plan.freeBytes = freeBytes(BackupFolder());
  // A copy of today wins before the room is weighed, so a full disk still keeps today's copy and
  // repoints news.bak.
  if (fs::exists(plan.todays))
    plan.step = BackupStep::KeepTodays;
  else if (!EnoughRoom(plan.freeBytes, plan.needBytes, plan.leaveBytes))
    plan.step = BackupStep::NoRoom;
  return plan;
}

BackupOutcome TakeStartupBackup(DateTime now, const FreeSpaceProbe& freeBytes, const std::atomic<bool>* stop) {
  const BackupPlan plan = PlanStartupBackup(now, freeBytes);
  if (plan.step == BackupStep::NoRoom) return BackupOutcome::NoRoom;
  if (plan.step == BackupStep::KeepTodays) {
    PointNewsBakAt(plan.todays, freeBytes, plan.leaveBytes);
    return BackupOutcome::KeptTodays;
  }
  const std::string fresh = plan.todays + ".new";
  // Without `stop` the copy cannot be ended early.
  const auto stopped = [&] { return stop && stop->load(); };
  try {
    CopyDatabaseFile(DatabasePath(), fresh, stop);
  } catch (const std::exception&) {
    // A failure caused by the stop becomes Stopped; any other goes on to the caller.
    if (stopped()) return BackupOutcome::Stopped;
    throw;
  }
  const bool passed = QuickCheck(fresh, nullptr, stop);
  // The check may end early on a stop, so the stop is asked again rather than trusting `passed`
  // alone.
  if (!passed || stopped()) {
    // The partial copy and its journals go; the dated files already there stay.
    fs::remove(fresh);
    RemoveJournalFiles(fresh);
    return stopped() ? BackupOutcome::Stopped : BackupOutcome::Failed;
  }
  ReplaceDatabaseFile(fresh, plan.todays);
  PointNewsBakAt(plan.todays, freeBytes, plan.leaveBytes);
  std::error_code ec;
  const auto backups = DatedBackups();
  // Newest first, so the entries from the eighth on are the oldest.
  for (std::size_t i = kDailyBackups; i < backups.size(); ++i) fs::remove(backups[i].second, ec);
  return BackupOutcome::Made;
}

bool MakeStartupBackup(DateTime now, const std::atomic<bool>* stop) {
  const BackupOutcome outcome = TakeStartupBackup(now, FreeBytes, stop);
  return outcome == BackupOutcome::Made || outcome == BackupOutcome::KeptTodays;
}

std::vector<BackupFile> ListBackups() {
  std::vector<BackupFile> out;
  for (const auto& [date, path] : DatedBackups()) out.push_back(Describe(path, date));
  const std::string bak = NewsBak();
  // news.bak is listed only when no dated backup exists, dated by its last change.
  if (out.empty() && fs::exists(bak)) out.push_back(Describe(bak, DateOfFile(bak)));
  return out;
}

std::string NoRoomLogLine(const BackupPlan& plan) {
  return "数据备份跳过，磁盘空间不足（剩余 "_gbk + SizeText(plan.freeBytes) + "，备份需要 "_gbk + SizeText(plan.needBytes) +
         "，另需留出 "_gbk + SizeText(plan.leaveBytes) + "）:"_gbk;
}

std::string NoRoomNote(const BackupPlan& plan) {
  // An empty newest means no backup exists at all.
  const std::string last = plan.newest.empty() ? "目前没有任何备份"_gbk : "最近的备份是 "_gbk + plan.newest + " 的"_gbk;
  return "磁盘空间不足（剩余 "_gbk + SizeText(plan.freeBytes) + "），今天没有备份数据文件，"_gbk + last +
         "；请清理磁盘"_gbk;
}
