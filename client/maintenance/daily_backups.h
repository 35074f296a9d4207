#pragma once
// The start-up backups: one copy of news.mdb a day in the folder "backup" of the
// program folder ("news-yyyy-MM-dd.bak"), the last seven days kept, and "news.bak"
// beside news.mdb always the newest of them (the same file under a second name
// where the disk allows it). A copy replaces nothing until it has passed SQLite's
// quick check, so a damaged file never pushes a good backup out.
//
// A desk is started many times a day and its file may hold millions of items: the
// day's copy is made at the day's first start and kept by the later ones, and no
// copy is begun that would leave the disk with too little room (the file must
// still be able to grow, and to be copied once more for a compaction or a restore).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/core/datetime.h"

constexpr int kDailyBackups = 7;
// The least room a backup leaves on the disk, however small the file.
constexpr std::uint64_t kBackupLeavesAtLeastBytes = 512ull * 1024 * 1024;

struct BackupFile {
  std::string path;
  std::string date;          // "yyyy-MM-dd"
  std::uintmax_t bytes = 0;
  long long items = -1;      // collected items in it; -1 when they cannot be counted
};

// Bytes free on the disk holding a path (file_checks.h FreeBytes; tests fake it).
using FreeSpaceProbe = std::function<std::uint64_t(const std::string& path)>;

enum class BackupStep {
  Copy,        // today has no copy yet: make it
  KeepTodays,  // a copy of today stands: keep it, news.bak made its second name again where needed
  NoRoom,      // the copy would leave the disk too little room: none is made, none removed
};

struct BackupPlan {
  BackupStep step = BackupStep::Copy;
  std::string todays;            // backup/news-<today>.bak
  std::uint64_t needBytes = 0;   // the copy's size at most (the file and its journal)
  std::uint64_t leaveBytes = 0;  // the room it must leave: the file's size, at least kBackupLeavesAtLeastBytes
  std::uint64_t freeBytes = 0;   // free on the backup folder's disk
  std::string newest;            // date of the newest backup there is ("" when none)
};

// Stopped: the client ended while the copy was made; what was written of it is
// removed and every earlier backup kept, so the next start copies again.
enum class BackupOutcome { Made, KeptTodays, NoRoom, Failed, Stopped };

// ProgramFolder() + "backup/".
std::string BackupFolder();
// What today's start does, from the files there are and the room on the disk (cheap:
// no file is read). Copies an unfinished start left behind are removed first.
BackupPlan PlanStartupBackup(DateTime now, const FreeSpaceProbe& freeBytes);
// The plan carried out: today's copy made and checked, news.bak pointed at it and
// the oldest beyond seven removed; or today's copy kept; or nothing done for want
// of room. Failed (and every older backup kept) when the copy fails its check.
// Throws on I/O errors (a damaged file may throw while it is copied). With `stop`,
// the copy and its check end early once another thread sets it (Stopped).
BackupOutcome TakeStartupBackup(DateTime now, const FreeSpaceProbe& freeBytes,
                                const std::atomic<bool>* stop = nullptr);
// TakeStartupBackup with the disk's own free space: true when today has its checked
// copy (made now or earlier today).
bool MakeStartupBackup(DateTime now, const std::atomic<bool>* stop = nullptr);
// The backups there are, newest first, with their sizes and items counted; an
// installation that has only news.bak lists that, dated by its last change.
std::vector<BackupFile> ListBackups();

// What the client says when the day's backup was left out for want of room (GBK):
// a line for cust.log and the words of the status bar.
std::string NoRoomLogLine(const BackupPlan& plan);
std::string NoRoomNote(const BackupPlan& plan);
