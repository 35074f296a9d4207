#include "common/store/file_checks.h"

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <filesystem>

#include "common/store/file_health.h"
#include "common/store/file_replace.h"

namespace {

// A read-only handle that never creates the file nor a journal beside it.
struct ReadOnlyFile {
  sqlite3* db = nullptr;
  explicit ReadOnlyFile(const std::string& path) {
    // sqlite3_open_v2 may return a handle even when it fails, so that handle is closed and db set
    // to null, which is how callers learn the open failed.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      db = nullptr;
      return;
    }
    // Waits up to ten seconds on a lock held by another connection before a step reports busy.
    sqlite3_busy_timeout(db, 10000);
  }
  ~ReadOnlyFile() { sqlite3_close(db); }
};

enum class Verdict { Passed, Damaged, Unknown };

// Unknown: the check could not run (file missing, unreadable, locked).
Verdict RunCheck(const std::string& path, const char* pragma, std::string* problem,
                 const std::atomic<bool>* stop = nullptr) {
  ReadOnlyFile file(path);
  if (!file.db) {
    if (problem) *problem = "cannot open";
    return Verdict::Unknown;
  }
  EndWhenStopped(file.db, stop);
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(file.db, pragma, -1, &st, nullptr);
  std::string first;
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(st, 0);
    first = text ? reinterpret_cast<const char*>(text) : "";
  } else {
    first = sqlite3_errmsg(file.db);
  }
  const FileFault fault = FaultOf(sqlite3_extended_errcode(file.db), 0, first);
  sqlite3_finalize(st);
  if (rc == SQLITE_ROW && first == "ok") return Verdict::Passed;
  if (problem) *problem = first;
  return rc == SQLITE_ROW || fault == FileFault::Damaged ? Verdict::Damaged : Verdict::Unknown;
}

// Gives -1 when the statement cannot be prepared or yields no row, for example when the table is
// missing.
long long Count(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  long long n = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return n;
}

}  // namespace

bool QuickCheck(const std::string& path, std::string* problem, const std::atomic<bool>* stop) {
  // The argument 1 stops the check at its first complaint, which is all that problem receives.
  return RunCheck(path, "PRAGMA quick_check(1)", problem, stop) == Verdict::Passed;
}

bool IntegrityCheck(const std::string& path, std::string* problem) {
  return RunCheck(path, "PRAGMA integrity_check(1)", problem) == Verdict::Passed;
}

// A file whose size cannot be read, such as a missing one, is not worth checking.
bool WorthCheckingAtStart(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return !ec && size <= kQuickCheckAtStartBytes;
}

bool DamagedAtStart(const std::string& path) {
  // Without a mark, a large or unmeasurable file is skipped at once; a mark forces the check
  // whatever the size. An Unknown verdict leaves the mark and reports not damaged.
  if (!MarkedDamaged(path) && !WorthCheckingAtStart(path)) return false;
  const Verdict verdict = RunCheck(path, "PRAGMA quick_check(1)", nullptr);
  if (verdict == Verdict::Passed) ClearDamagedMark(path);
  return verdict == Verdict::Damaged;
}

long long CountItems(const std::string& path) {
  ReadOnlyFile file(path);
  if (!file.db) return -1;
  const long long news = Count(file.db, "select count(*) from newstab");
  const long long blogs = Count(file.db, "select count(*) from blogstab");
  // One unreadable table makes the whole count -1 rather than a partial sum.
  if (news < 0 || blogs < 0) return -1;
  return news + blogs;
}

std::uint64_t FreeBytes(const std::string& path) {
  struct statvfs s{};
  if (::statvfs(path.c_str(), &s) != 0) return 0;
  // f_bavail counts the blocks left to unprivileged users, in units of f_frsize.
  return static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
}

std::string SizeText(std::uint64_t bytes) {
  char buf[32];
  // Example: 3,565,158 bytes is 3481.6 KB, which is at least 1024, so it prints "3.4 MB"; below 1
  // MB the KB are rounded to whole numbers.
  const double kb = bytes / 1024.0;
  if (kb < 1024)
    std::snprintf(buf, sizeof buf, "%.0f KB", kb);
  else if (kb < 1024 * 1024)
    std::snprintf(buf, sizeof buf, "%.1f MB", kb / 1024);
  else
    std::snprintf(buf, sizeof buf, "%.1f GB", kb / 1024 / 1024);
  return buf;
}
