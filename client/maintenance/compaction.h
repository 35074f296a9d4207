#pragma once
// The start-up compaction of news.mdb: at most every five days, once the file
// has reached 5 MB; the previous file is kept as "newscc.bak". On a server, the
// server's VACUUM (ANALYZE), at most every five days and only where no member (nor
// the server's autovacuum) has done it meanwhile (server_vacuum.h).
//
// A compaction rewrites the whole file behind the wait box (minutes for a file of
// a million items) and gives back only its free pages. A large file whose free
// pages are a small share (an archive purged by days fills the pages its purge
// frees) is therefore not copied: the day is noted as if it had been, and the
// check comes again in five days.
#include <cstdint>
#include <string>

#include "common/core/datetime.h"

// Whole days since `dbcomp` ("yyyy-MM-dd"; empty reads "1999-01-01", unreadable
// counts 100) above 4, and the file at least 5 MB (bytes/1024/1024 >= 5).
bool CompactionDue(const std::string& dbcomp, DateTime now, std::uintmax_t fileBytes);
// Files below this size are compacted whenever due: their copy takes seconds.
constexpr std::uintmax_t kCompactAlwaysBelowBytes = 64ull * 1024 * 1024;
// A larger file is copied only where at least this share of its pages is free.
constexpr double kCompactFreeShare = 0.25;
// Whether a due compaction is worth its copy: the file small, or the free pages
// (PRAGMA freelist_count; FTS5's segments count as used) a good share of all.
bool CompactionWorthCopying(std::uintmax_t fileBytes, long long pages, long long freePages);
// page_count and freelist_count of a file, read on a read-only handle of its own;
// {-1, -1} when it cannot be opened.
struct FilePages {
  long long pages = -1;
  long long free = -1;
};
FilePages ReadFilePages(const std::string& db);
// The compaction itself: a compacted copy as `temp`, then in the place of `db`
// by one rename (file_replace.h). Throws std::runtime_error.
void CompactDatabaseFile(const std::string& db, const std::string& temp);
// The half-made files an operation killed midway leaves in the program folder
// (news.mdb itself is always whole); removed before anything else starts.
void RemoveInterruptedFiles();
// Stops the collector, removes interrupted files, then compacts when due, behind the wait box. True when
// it compacted; failures are silent and leave "dbcomp" alone. A due compaction not
// worth its copy notes the day and returns false.
bool RunStartupCompaction();
