#pragma once
// Copying and replacing whole database files so that a process killed at any
// moment leaves either the old file or the new one, whole, under the file's name
// (never none, never half of one). The file keeps a write-ahead journal beside it
// ("-wal", "-shm"); a journal must never meet a file it does not belong to.
#include <atomic>
#include <string>

// A consistent copy of `source` (whatever sits in its journal) as `target`,
// replacing it as ReplaceDatabaseFile does. Throws std::runtime_error. With `stop`,
// the copy ends early once another thread sets it: the half-written copy is
// removed, the target left as it was, and this throws.
void CopyDatabaseFile(const std::string& source, const std::string& target,
                      const std::atomic<bool>* stop = nullptr);
// Lets another thread end the long statements of `db` by setting `stop` (SQLite's
// progress handler, looked at every few thousand steps); without `stop`, nothing.
struct sqlite3;
void EndWhenStopped(sqlite3* db, const std::atomic<bool>* stop);
// Puts the finished file `fresh` in the place of `target` by one rename: the
// target's journal is first written into the target and emptied (when another
// connection keeps it from emptying, nothing is replaced and this throws), the
// fresh file is flushed to disk, renamed over the target, and the target's empty
// journal files removed. Throws std::runtime_error.
//
// With `aside`, the target is not touched but kept under that name instead: its
// journal moves there first, then the file gets the second name (a hard link, or
// a copy where the disk has none), then the fresh file takes its place. This
// serves a damaged target, whose journal cannot be written into it.
void ReplaceDatabaseFile(const std::string& fresh, const std::string& target, const std::string& aside = "");
// Writes the journal of `path` into the file and empties it (nothing to do without
// one). Throws std::runtime_error where another connection keeps it from emptying.
void FoldJournal(const std::string& path);
// Removes the journal files SQLite may have left beside `path`.
void RemoveJournalFiles(const std::string& path);
