#pragma once
#include <string>

// The start-up's database check, its recovery from "news.bak", and the backup
// taken at every start.

// Opens the main connection and runs the three probe queries; throws on failure.
void ProbeDatabase();
// After a failed probe: the message, and on "yes" the damaged file moved to
// "news.old" and "news.bak" copied in its place. True when the application
// must end (the recovery succeeded).
bool RecoverDatabase(const std::string& error);
// A consistent copy of news.mdb as "news.bak", replacing the old copy. Throws.
void BackupDatabase();
// BackupDatabase on a short-lived thread of its own; errors are dropped.
void StartBackupDatabase();
// What the client says once at start instead of the backup when the store is a
// server: the server's administrator backs it up.
std::string ServerBackupNote();
// Copies a database file consistently (the store keeps a write-ahead journal
// beside the file): into `target`, replacing it. Throws on failure.
void CopyDatabaseFile(const std::string& source, const std::string& target);
// Removes the journal files SQLite may have left beside `path`.
void RemoveJournalFiles(const std::string& path);
