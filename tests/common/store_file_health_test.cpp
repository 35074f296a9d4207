// A full disk and a damaged file as the store meets them: the engine's errors told
// apart, the checks, the recovery of readable rows, replacing a file whole, and the
// state file that can be written on a full disk.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/store/file_checks.h"
#include "common/store/file_health.h"
#include "common/store/file_recover.h"
#include "common/store/file_replace.h"
#include "common/store/sqlite/sqlite_engine.h"
#include "common/util/disk_state.h"
#include "common/util/state_file.h"
#include "tests/support/damaged_file.h"
#include "tests/support/temp_program_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(FileHealth, EngineErrorsToldApart) {
  struct Case {
    int code;
    int systemErrno;
    const char* message;
    FileFault fault;
  } cases[] = {
      {SQLITE_FULL, 0, "database or disk is full", FileFault::DiskFull},
      {SQLITE_IOERR_WRITE, ENOSPC, "disk I/O error", FileFault::DiskFull},
      {SQLITE_IOERR_WRITE, EIO, "disk I/O error", FileFault::None},
      {SQLITE_CORRUPT, 0, "database disk image is malformed", FileFault::Damaged},
      {SQLITE_NOTADB, 0, "file is not a database", FileFault::Damaged},
      {SQLITE_ERROR, 0, "no such table: x", FileFault::None},
      {SQLITE_BUSY, 0, "database is locked", FileFault::None},
  };
  for (const Case& c : cases) EXPECT_EQ(FaultOf(c.code, c.systemErrno, c.message), c.fault) << c.message;
  EXPECT_EQ(FaultOfMessage("database disk image is malformed: select top 1 * from keystrings"), FileFault::Damaged);
  EXPECT_EQ(FaultOfMessage("no such column"), FileFault::None);
}

TEST(FileHealth, DamagedPagesAreFoundMarkedAndTheReadableRowsRecovered) {
  TempProgramFolder folder;
  FillItems(folder.DbPath(), 3000);
  EXPECT_TRUE(QuickCheck(folder.DbPath()));
  EXPECT_FALSE(DamagedAtStart(folder.DbPath()));
  const long long before = CountItems(folder.DbPath());
  EXPECT_EQ(before, 3000);

  const std::string copy = folder.Path() + "copy.mdb";
  CopyDatabaseFile(folder.DbPath(), copy);
  DamagePages(copy, 4);
  std::string problem;
  EXPECT_FALSE(QuickCheck(copy, &problem));
  EXPECT_FALSE(problem.empty());
  EXPECT_TRUE(DamagedAtStart(copy));

  // An engine error on the damaged file is counted and leaves the mark.
  const auto damagedBefore = DamagedFileErrors();
  try {
    Connection db(copy);
    for (int i = 0; i < 3000; i += 100) db.Open("select * from newstab where title like '%" + std::to_string(i) + "%'");
  } catch (const StoreError&) {
  }
  EXPECT_GT(DamagedFileErrors(), damagedBefore);
  EXPECT_TRUE(MarkedDamaged(copy));

  const std::string recovered = folder.Path() + "recovered.mdb";
  RecoverReadableRows(copy, recovered);
  EXPECT_TRUE(IntegrityCheck(recovered));
  const long long after = CountItems(recovered);
  EXPECT_GT(after, before / 2);
  EXPECT_LE(after, before);
}

TEST(FileHealth, ReplacingPutsTheWholeFileInPlaceAndKeepsTheOldOneAside) {
  TempProgramFolder folder;
  const std::string fresh = folder.Path() + "fresh.mdb";
  CopyDatabaseFile(folder.DbPath(), fresh);
  FillItems(fresh, 5);
  // Rows that are still only in the journal of the file replaced.
  auto writer = std::make_unique<Connection>(folder.DbPath());
  FillItems(folder.DbPath(), 10);
  ASSERT_TRUE(fs::exists(folder.DbPath() + "-wal"));

  const std::string aside = folder.Path() + "aside.mdb";
  ReplaceDatabaseFile(fresh, folder.DbPath(), aside);
  writer.reset();
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(CountItems(folder.DbPath()), 5);
  EXPECT_EQ(CountItems(aside), 10);  // with its journal
  EXPECT_TRUE(IntegrityCheck(folder.DbPath()));

  // Without a name aside, the journal is written into the file before it goes.
  CopyDatabaseFile(aside, fresh);
  auto again = std::make_unique<Connection>(folder.DbPath());
  FillItems(folder.DbPath(), 1);
  ReplaceDatabaseFile(fresh, folder.DbPath());
  again.reset();
  EXPECT_EQ(CountItems(folder.DbPath()), 10);
  EXPECT_FALSE(fs::exists(folder.DbPath() + "-wal") && fs::file_size(folder.DbPath() + "-wal") > 0);
}

TEST(FileHealth, TheJournalOfALargeWriteIsCutBackWhenItStartsOver) {
  TempProgramFolder folder;
  Connection store(folder.DbPath());
  sqlite3* db = store.Handle();
  const auto exec = [&](const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; };
  // One transaction larger than the limit, as an index build or a large purge writes.
  exec("BEGIN; CREATE TABLE scratch(x); "
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<240) "
       "INSERT INTO scratch SELECT randomblob(100000) FROM n; COMMIT");
  const std::string wal = folder.DbPath() + "-wal";
  ASSERT_GT(fs::file_size(wal), static_cast<std::uintmax_t>(SqliteEngine::kJournalSizeLimit));
  exec("PRAGMA wal_checkpoint(PASSIVE)");
  exec("INSERT INTO scratch VALUES(1)");  // the next write starts the journal over
  EXPECT_LE(fs::file_size(wal), static_cast<std::uintmax_t>(SqliteEngine::kJournalSizeLimit));
  EXPECT_TRUE(fs::exists(wal));
}

TEST(FileHealth, StateFileIsRewrittenInPlace) {
  TempProgramFolder folder;
  const std::string path = folder.Path() + "x.state";
  EXPECT_FALSE(WriteStateFile(path, "store=full\n"));  // never created by a write
  ASSERT_TRUE(PrepareStateFile(path));
  EXPECT_EQ(fs::file_size(path), kStateFileBytes);
  EXPECT_TRUE(WriteStateFile(path, "store=full\nchecked=2026-05-10 12:00:00\n"));
  EXPECT_EQ(fs::file_size(path), kStateFileBytes);
  const std::string text = ReadStateFile(path);
  EXPECT_EQ(StateValue(text, "store"), "full");
  EXPECT_EQ(StateValue(text, "checked"), "2026-05-10 12:00:00");
  EXPECT_EQ(StateValue(text, "none"), "");

  // The collector's word, fresh for three minutes after its last retry.
  PrepareDiskState();
  const DateTime at = DateTime::FromParts(2026, 5, 10, 12, 0, 0);
  PublishDiskState(nullptr, true, at);
  EXPECT_TRUE(CollectorSaysDiskFull(nullptr, at.AddDays(170.0 / 86400)));
  EXPECT_FALSE(CollectorSaysDiskFull(nullptr, at.AddDays(190.0 / 86400)));
  PublishDiskState(nullptr, false, at);
  EXPECT_FALSE(CollectorSaysDiskFull(nullptr, at));
}

// The real thing: a file system that fills up. Needs root for the mount.
TEST(FileHealth, FullDiskIsToldAndTheStateFileStillWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root; the full-disk test is skipped";
  TempProgramFolder folder;
  const std::string small = folder.Path() + "small/";
  fs::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=512k") != 0) GTEST_SKIP() << "tmpfs cannot be mounted here";
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{small};
  CopyDatabaseFile(folder.DbPath(), small + "news.mdb");
  ASSERT_TRUE(PrepareStateFile(small + "gleanery.state"));
  const auto fullBefore = DiskFullErrors();
  std::string error;
  try {
    FillItems(small + "news.mdb", 5000);
  } catch (const StoreError& e) {
    error = e.what();
  }
  EXPECT_EQ(FaultOfMessage(error), FileFault::DiskFull) << error;
  EXPECT_GT(DiskFullErrors(), fullBefore);
  EXPECT_TRUE(WriteStateFile(small + "gleanery.state", "store=full\n"));
  EXPECT_EQ(StateValue(ReadStateFile(small + "gleanery.state"), "store"), "full");
  EXPECT_TRUE(IntegrityCheck(small + "news.mdb"));
}

}  // namespace
