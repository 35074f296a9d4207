/*
 * Moves database files into place without losing what their write-ahead journals hold. A fresh
 * file is fsynced and renamed over the target. Before that, the target's journal is either
 * checkpointed into it or carried along with it to an aside name. CopyDatabaseFile makes the fresh
 * file with VACUUM INTO and hands it to ReplaceDatabaseFile, and EndWhenStopped lets another
 * thread interrupt such a long statement.
 */
#include "common/store/file_replace.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// fsync through a read-only descriptor; also used on a folder so that a rename in it lasts. A path
// that cannot be opened is skipped without error.
void Flush(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A bare file name has an empty parent, and "." makes Flush sync the current folder.
std::string Folder(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

// Writes the journal of `path` into the file and truncates it to nothing.
void EmptyJournal(const std::string& path) {
  // Without a -wal file there is nothing to write back.
  if (!fs::exists(path + "-wal")) return;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    const std::string message = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    throw std::runtime_error(message + ": " + path);
  }
  sqlite3_busy_timeout(db, 10000);
  int busy = -1;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    busy = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  const std::string message = sqlite3_errmsg(db);
  sqlite3_close(db);
  if (busy != 0) throw std::runtime_error("the file is in use: " + path + " (" + message + ")");
  std::error_code ec;
  // A truncating checkpoint leaves the journal at zero bytes; any size left means its pages are
  // not all in the file.
  if (fs::exists(path + "-wal") && fs::file_size(path + "-wal", ec) > 0 && !ec)
    throw std::runtime_error("the journal could not be emptied: " + path);
}

// The journal first: a file found without its journal is merely older, while a
// journal found beside another file would be written into it.
void KeepAside(const std::string& path, const std::string& aside) {
  std::error_code ec;
  // Old files under the aside name go first, so a stale journal there cannot be applied to the
  // file kept aside.
  fs::remove(aside, ec);
  fs::remove(aside + "-wal", ec);
  fs::remove(aside + "-shm", ec);
  if (fs::exists(path + "-wal")) fs::rename(path + "-wal", aside + "-wal");
  fs::remove(path + "-shm", ec);
  // A hard link keeps the current file under the aside name without copying it; where linking
  // fails it is copied, and copy_file throws on failure.
  fs::create_hard_link(path, aside, ec);
  if (ec) fs::copy_file(path, aside);
}

}  // namespace

void FoldJournal(const std::string& path) { EmptyJournal(path); }

void EndWhenStopped(sqlite3* db, const std::atomic<bool>* stop) {
  if (!stop) return;
  // SQLite calls the handler about every 4000 virtual-machine steps; a nonzero return interrupts
  // the running statement.
  sqlite3_progress_handler(
      db, 4000,
      [](void* flag) -> int { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
      const_cast<std::atomic<bool>*>(stop));
}

void RemoveJournalFiles(const std::string& path) {
  std::error_code ec;
  fs::remove(path + "-wal", ec);
  fs::remove(path + "-shm", ec);
  fs::remove(path + "-journal", ec);
}

void ReplaceDatabaseFile(const std::string& fresh, const std::string& target, const std::string& aside) {
  // Either the target goes aside with its journal, or its journal is written into it, or stray
  // journal files of a missing target are removed, so that no journal can be applied to the fresh
  // file.
  if (!aside.empty() && fs::exists(target))
    KeepAside(target, aside);
  else if (fs::exists(target))
    EmptyJournal(target);
  else
    RemoveJournalFiles(target);  // left by a file that is no longer there
  RemoveJournalFiles(fresh);
  Flush(fresh);
  // rename replaces the target in one step on a POSIX filesystem, so readers see either the old
  // file or the new one.
  if (std::rename(fresh.c_str(), target.c_str()) != 0)
    throw std::runtime_error("cannot rename " + fresh + " to " + target);
  // The journal left is empty: removing it, or being killed before, loses nothing.
  RemoveJournalFiles(target);
  // Syncing the folder makes the rename itself lasting.
  Flush(Folder(target));
}

void CopyDatabaseFile(const std::string& source, const std::string& target, const std::atomic<bool>* stop) {
  // VACUUM INTO writes a consistent copy, whatever sits in the journal.
  const std::string temp = target + ".tmp";
  std::error_code ec;
  fs::remove(temp, ec);
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(source.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    const std::string message = handle ? sqlite3_errmsg(handle) : "cannot open";
    sqlite3_close(handle);
    throw std::runtime_error(message);
  }
  sqlite3_busy_timeout(handle, 10000);
  EndWhenStopped(handle, stop);
  // %Q quotes the path as an SQL string literal and doubles any single quote in it.
  char* sql = sqlite3_mprintf("VACUUM INTO %Q", temp.c_str());
  char* err = nullptr;
  const int rc = sqlite3_exec(handle, sql, nullptr, nullptr, &err);
  sqlite3_free(sql);
  std::string message = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(handle);
  // A stop that comes after the statement finished still discards the copy.
  if (rc != SQLITE_OK || (stop && stop->load())) {
    fs::remove(temp, ec);
    RemoveJournalFiles(temp);
    throw std::runtime_error(rc == SQLITE_OK ? "stopped" : message);
  }
  // If the move fails, the temporary copy is removed before the error goes on.
  try {
    ReplaceDatabaseFile(temp, target);
  } catch (...) {
    fs::remove(temp, ec);
    throw;
  }
}
