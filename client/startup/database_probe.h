#pragma once
#include <string>

#include "common/store/file_replace.h"

// The start-up's database check, its recovery from "news.bak", and the backup
// taken at every start.

// Opens the main connection and runs the three probe queries; throws on failure.
void ProbeDatabase();
// After a failed probe: the message, and on "yes" the damaged file moved to
// "news.old" and "news.bak" copied in its place. True when the application
// must end (the recovery succeeded).
bool RecoverDatabase(const std::string& error);
// The day's start-up backup (daily_backups.h), "news.bak" the newest. Throws.
void BackupDatabase();
// BackupDatabase on a short-lived thread of its own at a low priority; errors are dropped.
void StartBackupDatabase();
// The exit's part: a backup under way is told to stop and waited for, at most
// `waitMs`, so that the process ends with nothing half-written left in backup/
// (the next start copies again). True when no backup runs any more.
bool StopBackupDatabase(int waitMs = 5000);
// What the client says once at start instead of the backup when the store is a
// server: the server's administrator backs it up.
std::string ServerBackupNote();
