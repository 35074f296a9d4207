#pragma once
// Reading the Jet/Access news.mdb of an earlier installation (mdbtools) into a
// new SQLite file of our own, ready for UpgradeSchema: every user table with
// its rows (texts, numbers, date-times, booleans as 1/0, ids kept), then the
// views of the current layout where the columns allow.
#include <string>

// True when the file starts like a Jet database.
bool IsJetFile(const std::string& path);
// Writes `target` (replaced). Throws std::runtime_error on failure.
void ConvertJetDatabase(const std::string& jetPath, const std::string& target);
