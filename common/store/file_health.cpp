/*
 * Sorts engine errors into a full disk or a damaged file and records them for the whole process.
 * It keeps two atomic counters, a mark file beside the damaged database and one optional listener
 * guarded by a mutex. NoteEngineError ties these together: it reads the handle's last error,
 * classifies it with FaultOf, counts it, leaves the mark for damage, and calls the listener
 * outside the lock.
 */
#include "common/store/file_health.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <cerrno>
#include <mutex>

namespace {

// Atomic because errors can be noted from any thread's connection.
std::atomic<std::uint64_t> diskFull{0};
std::atomic<std::uint64_t> damaged{0};
std::mutex listenerMutex;
std::function<void(FileFault, const std::string&)> listener;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

FileFault FaultOfMessage(const std::string& message) {
  // Full disk is tested first, so a message naming both faults counts as DiskFull.
  if (Contains(message, "disk is full") || Contains(message, "No space left")) return FileFault::DiskFull;
  if (Contains(message, "malformed") || Contains(message, "not a database")) return FileFault::Damaged;
  return FileFault::None;
}

FileFault FaultOf(int resultCode, int systemErrno, const std::string& message) {
  // The low byte is the primary code: SQLITE_IOERR_WRITE (778, that is 10 | 3<<8) reduces to
  // SQLITE_IOERR (10).
  const int primary = resultCode & 0xff;
  if (primary == SQLITE_FULL) return FileFault::DiskFull;
  // An I/O error means a full disk only when the operating system reported no space or an exceeded
  // quota.
  if (primary == SQLITE_IOERR && (systemErrno == ENOSPC || systemErrno == EDQUOT)) return FileFault::DiskFull;
  if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return FileFault::Damaged;
  return FaultOfMessage(message);
}

void NoteEngineError(sqlite3* db) {
  if (!db) return;
  const FileFault fault = FaultOf(sqlite3_extended_errcode(db), sqlite3_system_errno(db), sqlite3_errmsg(db));
  if (fault == FileFault::None) return;
  (fault == FileFault::DiskFull ? diskFull : damaged)++;
  // sqlite3_db_filename gives an empty name for temporary or in-memory databases, so no mark is
  // written for those.
  const char* name = sqlite3_db_filename(db, "main");
  const std::string path = name ? name : "";
  if (fault == FileFault::Damaged && !path.empty()) {
    // Append mode creates the mark without truncating one already there; only the file's existence
    // matters.
    if (FILE* mark = std::fopen((path + ".damaged").c_str(), "ab")) std::fclose(mark);
  }
  std::function<void(FileFault, const std::string&)> call;
  {
    std::lock_guard lock(listenerMutex);
    // The listener is copied under the lock and called after the lock is released, so it may
    // itself call SetFileFaultListener without deadlocking.
    call = listener;
  }
  if (call) call(fault, path);
}

std::uint64_t DiskFullErrors() { return diskFull; }
std::uint64_t DamagedFileErrors() { return damaged; }

void SetFileFaultListener(std::function<void(FileFault, const std::string& path)> l) {
  std::lock_guard lock(listenerMutex);
  listener = std::move(l);
}

bool MarkedDamaged(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path + ".damaged", ec);
}

void ClearDamagedMark(const std::string& path) {
  std::error_code ec;
  // The error_code overload makes a missing mark a silent no-op.
  std::filesystem::remove(path + ".damaged", ec);
}
