#pragma once
// The start-up backups: one copy of news.mdb a day in the folder "backup" of the
// program folder ("news-yyyy-MM-dd.bak"), the last seven days kept, and "news.bak"
// beside news.mdb always the newest of them. A copy replaces nothing until it has
// passed SQLite's quick check, so a damaged file never pushes a good backup out.
#include <cstdint>
#include <string>
#include <vector>

#include "common/core/datetime.h"

constexpr int kDailyBackups = 7;

struct BackupFile {
  std::string path;
  std::string date;          // "yyyy-MM-dd"
  std::uintmax_t bytes = 0;
  long long items = -1;      // collected items in it; -1 when they cannot be counted
};

// ProgramFolder() + "backup/".
std::string BackupFolder();
// Today's backup (replacing an earlier one of the same day), news.bak, and the
// oldest beyond seven removed. False (and every older backup kept) when the copy
// fails its check. Throws on I/O errors.
bool MakeStartupBackup(DateTime now);
// The backups there are, newest first, with their sizes and items counted; an
// installation that has only news.bak lists that, dated by its last change.
std::vector<BackupFile> ListBackups();
