#pragma once
// Reading the Jet/Access news.mdb of an earlier installation (mdbtools) into a
// new SQLite file of our own, ready for UpgradeSchema: every user table with
// its rows (texts, numbers, date-times, booleans as 1/0, ids kept), then the
// views of the current layout where the columns allow. Jet 3 text is read as
// GBK.
#include <string>
#include <vector>

// True when the file starts like a Jet database.
bool IsJetFile(const std::string& path);
// The names of the file's user tables. Throws std::runtime_error when the
// file cannot be read.
std::vector<std::string> JetTableNames(const std::string& jetPath);

struct JetConversion {
  int emptiedDates = 0;   // dates mdbtools could not convert, stored empty
};
// Writes `target` (replaced). Throws std::runtime_error on failure.
JetConversion ConvertJetDatabase(const std::string& jetPath, const std::string& target);
