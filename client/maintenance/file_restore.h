#pragma once
// Putting another file in the place of news.mdb: a backup chosen by the user, or
// the rows still readable out of a damaged file. The collector is stopped and the
// client's connections closed first; the current file is kept aside under a name
// of its own; news.mdb exists at every moment. The client must be started again
// afterwards.
#include <string>

#include "common/core/datetime.h"

struct FileRestore {
  long long itemsBefore = -1;  // items of the file replaced (-1: could not be counted)
  long long itemsAfter = -1;   // items of the file now in place
  std::string aside;           // where the replaced file is kept (full path)
};

// "news.damaged-yyyy-MM-dd.mdb" / "news.replaced-yyyy-MM-dd.mdb" in the program
// folder, with "-2", "-3"... added when that name is taken.
std::string AsideName(const std::string& kind, DateTime now);
// Throw std::runtime_error; nothing is replaced then.
FileRestore RestoreFromBackup(const std::string& backup, const std::string& aside);
FileRestore RecoverReadableData(const std::string& aside);
// The message after either (GBK): the items before and after, where the old file
// is kept, and that the program must be started again.
std::string FileRestoredText(const FileRestore& restore);
// A count as the messages show it (GBK): "1234 条" or "无法清点".
std::string ItemCountText(long long items);
