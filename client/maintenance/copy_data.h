#pragma once
// "引入旧版数据": replaces news.mdb by the database of an earlier installation,
// upgraded first. Our own SQLite files import directly; a Jet/Access file of
// an old installation is converted first (jet_import.h).
#include <string>

class QWidget;

enum class OldDataImport { Refused, Failed, Imported };

// Runs the import of `path` (UTF-8 file path) with its messages. On Imported
// the current file is kept as "news_yyyyMMddhhmmss.bak" and the client must end.
OldDataImport ImportOldDatabase(const std::string& path);
// The closing message of a successful import. Dates of an old Jet file that
// mdbtools cannot convert (outside the calendar it knows) are stored empty and
// counted here.
std::string OldDataImportedText(int emptiedDates);
// The modal dialog TfrmCopyData; true when the client must end now.
bool ShowCopyDataDialog(QWidget* owner);
