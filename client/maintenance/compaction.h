#pragma once
// The start-up compaction of news.mdb: at most every five days, once the file
// has reached 5 MB; the previous file is kept as "newscc.bak". On a server, the
// server's VACUUM (ANALYZE), at most every five days.
#include <cstdint>
#include <string>

#include "common/core/datetime.h"

// Whole days since `dbcomp` ("yyyy-MM-dd"; empty reads "1999-01-01", unreadable
// counts 100) above 4, and the file at least 5 MB (bytes/1024/1024 >= 5).
bool CompactionDue(const std::string& dbcomp, DateTime now, std::uintmax_t fileBytes);
// The compaction itself: a compacted copy as `temp`, then in the place of `db`
// by one rename (file_replace.h). Throws std::runtime_error.
void CompactDatabaseFile(const std::string& db, const std::string& temp);
// The half-made files an operation killed midway leaves in the program folder
// (news.mdb itself is always whole); removed before anything else starts.
void RemoveInterruptedFiles();
// Stops the collector, removes interrupted files, then compacts when due, behind the wait box. True when
// it compacted; failures are silent and leave "dbcomp" alone.
bool RunStartupCompaction();
