#pragma once
// 系统 → "恢复备份…": the start-up backups listed with their date, size and number
// of items; the one chosen takes the place of news.mdb, the current file kept
// aside first ("news.replaced-<date>.mdb"), and the client ends to be started again.
#include <string>

#include "client/maintenance/daily_backups.h"

class QWidget;

// The question before a backup replaces the current file (GBK).
std::string RestoreQuestion(const BackupFile& backup, const std::string& asideName);
// Asks, restores and reports. True when the file was replaced (the client must end).
bool RestoreChosenBackup(const BackupFile& backup);
// The modal window. True when a backup was restored (the client must end).
bool ShowRestoreBackupDialog(QWidget* owner);
