// A day of starts of a large desk: the client's start-up backup (the copy, its
// check, news.bak, the rotation) as a user who starts the desk many times a day
// meets it, on a copy of the filled file in a program folder of its own (the
// collector's start-up purge: bench_startup_purge_bench).
//
// Starts at 08:00, then every hour until 17:00 of the same day, and one at 08:00
// of the next day; the clock is fixed at each. For each: wall and CPU ms, the
// bytes the process wrote (/proc/self/io) and the backup folder's files and size.
//
//   bench_daily_starts_bench [filled file] [work folder] [copies]
// The default filled file is the shared 1,000,000-item file, which is only read
// (copied); the work folder (default /tmp/daily-starts-bench) holds the copy and is
// left for a second run. With "copies", only the two ways of copying the file are
// timed (VACUUM INTO and the online backup), each with the quick check of its copy.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/support/bench_database.h"
#include "bench/support/timing.h"
#include "bench/support/written_bytes.h"
#include "client/maintenance/daily_backups.h"
#include "common/platform/clock.h"
#include "common/store/file_checks.h"
#include "common/store/file_replace.h"

namespace fs = std::filesystem;

namespace {

std::string Folder(const std::string& path) {
  std::string out;
  std::uintmax_t total = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(path, ec)) {
    total += e.file_size(ec);
    out += e.path().filename().string() + " ";
  }
  return std::to_string(total / 1048576) + " MB: " + out;
}

// The same copy page for page, by SQLite's online backup in one step: the way not
// taken (the pages come as they are, free ones too), timed beside VACUUM INTO.
void CopyDatabasePages(const std::string& source, const std::string& target) {
  const std::string temp = target + ".tmp";
  std::error_code ec;
  fs::remove(temp, ec);
  RemoveJournalFiles(temp);
  sqlite3* from = nullptr;
  sqlite3* to = nullptr;
  std::string message;
  if (sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    message = from ? sqlite3_errmsg(from) : "cannot open";
  else if (sqlite3_open_v2(temp.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    message = to ? sqlite3_errmsg(to) : "cannot create";
  if (message.empty()) {
    sqlite3_busy_timeout(from, 10000);
    // Nothing of the new file needs a journal: it takes its name only when whole.
    sqlite3_exec(to, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
    sqlite3_backup* copy = sqlite3_backup_init(to, "main", from, "main");
    if (!copy) {
      message = sqlite3_errmsg(to);
    } else {
      const int rc = sqlite3_backup_step(copy, -1);
      if (sqlite3_backup_finish(copy) != SQLITE_OK || rc != SQLITE_DONE) message = sqlite3_errmsg(to);
    }
  }
  sqlite3_close(from);
  sqlite3_close(to);
  if (!message.empty()) {
    fs::remove(temp, ec);
    RemoveJournalFiles(temp);
    throw std::runtime_error(message);
  }
  try {
    ReplaceDatabaseFile(temp, target);
  } catch (...) {
    fs::remove(temp, ec);
    throw;
  }
}

void CompareCopies(const std::string& db, const std::string& work) {
  for (const std::string how : {"VACUUM INTO", "online backup"}) {
    const std::string copy = work + "/copy.mdb";
    const long long w0 = bench::WrittenBytes();
    const bench::Took made = bench::Time([&] {
      if (how == "VACUUM INTO")
        CopyDatabaseFile(db, copy);
      else
        CopyDatabasePages(db, copy);
    });
    const long long written = bench::WrittenBytes() - w0;
    const bench::Took check = bench::Time([&] { QuickCheck(copy); });
    std::printf("%-14s copy %8.0f ms, cpu %8.0f ms, %6.0f MB written, file %6.0f MB | quick check %7.0f ms, cpu %7.0f ms\n",
                how.c_str(), made.wallMs, made.cpuMs, written / 1048576.0, fs::file_size(copy) / 1048576.0,
                check.wallMs, check.cpuMs);
    std::fflush(stdout);
    fs::remove(copy);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string filled = argc > 1 ? argv[1] : bench::FilledDatabase();
  const std::string work = argc > 2 ? argv[2] : "/tmp/daily-starts-bench";
  fs::create_directories(work);
  setenv("NEWSDESK_HOME", work.c_str(), 1);
  const std::string db = work + "/news.mdb";
  if (!fs::exists(db)) bench::CopyDatabase(filled, db);
  std::printf("file %.0f MB\n", fs::file_size(db) / 1048576.0);
  if (argc > 3 && std::string(argv[3]) == "copies") {
    CompareCopies(db, work);
    return 0;
  }
  std::printf("%-17s %10s %10s %10s | %s\n", "start", "backup ms", "cpu ms", "MB written", "backup folder");
  for (int start = 0; start < 11; ++start) {
    const DateTime now = start < 10 ? DateTime::FromParts(2026, 12, 13, 8 + start, 0) : DateTime::FromParts(2026, 12, 14, 8, 0);
    SetFixedNow(now);
    const long long w0 = bench::WrittenBytes();
    bool made = false;
    const bench::Took backup = bench::Time([&] { made = MakeStartupBackup(now); });
    const long long written = bench::WrittenBytes() - w0;
    std::printf("%-17s %10.0f %10.0f %9.0f%s | %s\n", FormatDateTime(now).c_str(), backup.wallMs, backup.cpuMs,
                written / 1048576.0, made ? " " : "!", Folder(work + "/backup").c_str());
    std::fflush(stdout);
  }
  const bench::Took check = bench::Time([&] { QuickCheck(work + "/news.bak"); });
  std::printf("quick check of news.bak: %.0f ms, cpu %.0f ms\n", check.wallMs, check.cpuMs);
  ClearFixedNow();
  return 0;
}
