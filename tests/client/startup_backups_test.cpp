// The day's start-up backup of a desk started many times a day: one checked copy a
// day, kept by the day's later starts; news.bak the same file as the newest copy;
// no copy begun that would leave the disk too little room; a damaged file never
// pushing a good copy out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/maintenance/daily_backups.h"
#include "client/startup/database_probe.h"
#include "common/store/file_replace.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/file_checks.h"
#include "tests/support/damaged_file.h"
#include "tests/support/temp_program_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kGB = 1024ull * 1024 * 1024;

struct StartupBackups : ::testing::Test {
  TempProgramFolder folder;
  StartupBackups() { SetFixedNow(DateTime::FromParts(2026, 12, 13, 8, 0)); }
  ~StartupBackups() override { ClearFixedNow(); }

  static FreeSpaceProbe Free(std::uint64_t bytes) {
    return [bytes](const std::string&) { return bytes; };
  }
  static DateTime At(int day, int hour) { return DateTime::FromParts(2026, 12, day, hour, 0); }
  std::string Dated(const std::string& date) { return folder.Path() + "backup/news-" + date + ".bak"; }
  std::string Bak() { return folder.Path() + "news.bak"; }
  static ino_t Inode(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  std::vector<std::string> BackupFolderNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.Path() + "backup")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(StartupBackups, LaterStartsOfTheDayKeepTheMorningsCopyAndNewsBakIsIt) {
  FillItems(folder.DbPath(), 50);
  ASSERT_EQ(TakeStartupBackup(At(13, 8), Free(100 * kGB)), BackupOutcome::Made);
  const ino_t morning = Inode(Dated("2026-12-13"));
  EXPECT_TRUE(fs::equivalent(Bak(), Dated("2026-12-13")));  // a second name, not a second copy

  FillItems(folder.DbPath(), 10);
  for (int hour : {9, 12, 17, 23}) {
    SCOPED_TRACE(hour);
    EXPECT_EQ(TakeStartupBackup(At(13, hour), Free(100 * kGB)), BackupOutcome::KeptTodays);
    EXPECT_EQ(Inode(Dated("2026-12-13")), morning);
    EXPECT_EQ(CountItems(Dated("2026-12-13")), 50);
    EXPECT_TRUE(fs::equivalent(Bak(), Dated("2026-12-13")));
    EXPECT_EQ(BackupFolderNames(), std::vector<std::string>{"news-2026-12-13.bak"});
  }
  // A news.bak the user removed comes back as the same file, without a copy.
  fs::remove(Bak());
  EXPECT_TRUE(MakeStartupBackup(At(13, 18)));
  EXPECT_TRUE(fs::equivalent(Bak(), Dated("2026-12-13")));
  EXPECT_EQ(fs::hard_link_count(Bak()), 2u);

  // The next day's first start makes that day's copy; news.bak follows it.
  ASSERT_EQ(TakeStartupBackup(At(14, 8), Free(100 * kGB)), BackupOutcome::Made);
  EXPECT_EQ(CountItems(Dated("2026-12-14")), 60);
  EXPECT_EQ(CountItems(Dated("2026-12-13")), 50);
  EXPECT_TRUE(fs::equivalent(Bak(), Dated("2026-12-14")));
  EXPECT_EQ(fs::hard_link_count(Dated("2026-12-13")), 1u);
  EXPECT_TRUE(QuickCheck(Bak()));
}

TEST_F(StartupBackups, ACopyUnfinishedByAnEndedStartIsRemovedAndMadeAgain) {
  FillItems(folder.DbPath(), 20);
  fs::create_directories(folder.Path() + "backup");
  for (const char* left : {"backup/news-2026-12-13.bak.new", "backup/news-2026-12-13.bak.new.tmp",
                           "backup/news-2026-12-12.bak.new.tmp-journal", "news.bak.new"})
    std::ofstream(folder.Path() + left) << "half a copy";
  std::ofstream(folder.Path() + "backup/notes.txt") << "the user's own file";
  EXPECT_EQ(TakeStartupBackup(At(13, 8), Free(100 * kGB)), BackupOutcome::Made);
  EXPECT_EQ(BackupFolderNames(), (std::vector<std::string>{"news-2026-12-13.bak", "notes.txt"}));
  EXPECT_FALSE(fs::exists(folder.Path() + "news.bak.new"));
  EXPECT_EQ(CountItems(Bak()), 20);
}

// The copy needs the file's size and must leave the file's size again (at least
// kBackupLeavesAtLeastBytes): with less, nothing is copied and nothing removed.
TEST_F(StartupBackups, NoCopyIsBegunThatWouldLeaveTheDiskTooLittleRoom) {
  FillItems(folder.DbPath(), 30);
  ASSERT_EQ(TakeStartupBackup(At(12, 8), Free(100 * kGB)), BackupOutcome::Made);
  FillItems(folder.DbPath(), 5);
  const std::uint64_t file = fs::file_size(folder.DbPath());
  const std::uint64_t enough = file + kBackupLeavesAtLeastBytes;  // a small file leaves the least room
  struct Case {
    const char* what;
    std::uint64_t freeBytes;
    BackupOutcome outcome;
  } cases[] = {
      {"nothing free", 0, BackupOutcome::NoRoom},
      {"room for the copy alone", file, BackupOutcome::NoRoom},
      {"one byte short", enough - 1, BackupOutcome::NoRoom},
      {"just enough", enough, BackupOutcome::Made},
      {"a day's copy made: the next start needs no room", 0, BackupOutcome::KeptTodays},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BackupPlan plan = PlanStartupBackup(At(13, 9), Free(c.freeBytes));
    EXPECT_EQ(plan.needBytes, file);
    EXPECT_EQ(plan.leaveBytes, kBackupLeavesAtLeastBytes);
    EXPECT_EQ(TakeStartupBackup(At(13, 9), Free(c.freeBytes)), c.outcome);
    if (c.outcome == BackupOutcome::NoRoom) {
      EXPECT_EQ(BackupFolderNames(), std::vector<std::string>{"news-2026-12-12.bak"});
      EXPECT_TRUE(fs::equivalent(Bak(), Dated("2026-12-12")));
      EXPECT_EQ(plan.step, BackupStep::NoRoom);
      EXPECT_EQ(NoRoomNote(plan), "磁盘空间不足（剩余 "_gbk + SizeText(c.freeBytes) +
                                      "），今天没有备份数据文件，最近的备份是 2026-12-12 的；请清理磁盘"_gbk);
      EXPECT_NE(NoRoomLogLine(plan).find("数据备份跳过，磁盘空间不足"_gbk), std::string::npos);
    }
  }
  EXPECT_EQ(CountItems(Bak()), 35);
  EXPECT_EQ(CountItems(Dated("2026-12-12")), 30);
}

// A large file must leave its own size free: room for it to grow and to be copied
// once more (a compaction, a restore). The plan reads no file, so a sparse one serves.
TEST_F(StartupBackups, ALargeFileLeavesItsOwnSize) {
  fs::resize_file(folder.DbPath(), 3 * kGB);
  const BackupPlan enough = PlanStartupBackup(At(13, 8), Free(6 * kGB));
  EXPECT_EQ(enough.step, BackupStep::Copy);
  EXPECT_EQ(enough.needBytes, 3 * kGB);
  EXPECT_EQ(enough.leaveBytes, 3 * kGB);
  const BackupPlan shortOfRoom = PlanStartupBackup(At(13, 8), Free(6 * kGB - 1));
  EXPECT_EQ(shortOfRoom.step, BackupStep::NoRoom);
  EXPECT_NE(NoRoomNote(shortOfRoom).find("目前没有任何备份"_gbk), std::string::npos);
  EXPECT_NE(NoRoomLogLine(shortOfRoom).find("备份需要 3.0 GB，另需留出 3.0 GB"_gbk), std::string::npos);
}

TEST_F(StartupBackups, ADamagedFileKeepsTheDaysGoodCopyAndPushesNoneOut) {
  FillItems(folder.DbPath(), 40);
  ASSERT_TRUE(MakeStartupBackup(At(12, 8)));
  ASSERT_TRUE(MakeStartupBackup(At(13, 8)));
  DamagePages(folder.DbPath(), 4);
  // Later the same day: the morning's good copy stays; nothing reads the damaged file.
  EXPECT_EQ(TakeStartupBackup(At(13, 15), Free(100 * kGB)), BackupOutcome::KeptTodays);
  // The next day: the copy fails (or fails its check) and replaces nothing.
  BackupOutcome next = BackupOutcome::Made;
  try {
    next = TakeStartupBackup(At(14, 8), Free(100 * kGB));
  } catch (const std::exception&) {
    next = BackupOutcome::Failed;
  }
  EXPECT_EQ(next, BackupOutcome::Failed);
  EXPECT_EQ(BackupFolderNames(), (std::vector<std::string>{"news-2026-12-12.bak", "news-2026-12-13.bak"}));
  EXPECT_TRUE(fs::equivalent(Bak(), Dated("2026-12-13")));
  EXPECT_TRUE(QuickCheck(Bak()));
  EXPECT_EQ(CountItems(Bak()), 40);
}

// The exit stops a copy under way: what was written of it is removed, every earlier
// backup and news.bak stay as they were, and the next start makes the day's copy.
TEST_F(StartupBackups, ACopyStoppedByTheExitLeavesNothingHalfWrittenAndTheNextStartCopies) {
  FillItems(folder.DbPath(), 30);
  ASSERT_EQ(TakeStartupBackup(At(12, 8), Free(100 * kGB)), BackupOutcome::Made);
  FillItems(folder.DbPath(), 3000);
  const auto untouched = [&] {
    EXPECT_EQ(BackupFolderNames(), std::vector<std::string>{"news-2026-12-12.bak"});
    EXPECT_TRUE(fs::equivalent(Bak(), Dated("2026-12-12")));
  };

  // Stopped before the copy began (also a copy too small for the engine to look at
  // the stop while it runs: it is looked at once more when the copy ends).
  std::atomic<bool> stop{true};
  EXPECT_EQ(TakeStartupBackup(At(13, 8), Free(100 * kGB), &stop), BackupOutcome::Stopped);
  untouched();
  // The engine itself ends the copy of a file of this size, long before its end.
  try {
    CopyDatabaseFile(folder.DbPath(), folder.Path() + "copy.mdb", &stop);
    ADD_FAILURE() << "copied";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "interrupted");
  }
  EXPECT_FALSE(fs::exists(folder.Path() + "copy.mdb"));
  EXPECT_FALSE(fs::exists(folder.Path() + "copy.mdb.tmp"));

  // Stopped while the engine writes the copy: as soon as its file appears.
  stop = false;
  const std::string writing = Dated("2026-12-13") + ".new.tmp";
  std::thread watcher([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!stop && std::chrono::steady_clock::now() < until) {
      if (fs::exists(writing)) stop = true;
      std::this_thread::yield();
    }
  });
  const BackupOutcome outcome = TakeStartupBackup(At(13, 9), Free(100 * kGB), &stop);
  stop = true;
  watcher.join();
  EXPECT_EQ(outcome, BackupOutcome::Stopped);
  untouched();

  EXPECT_EQ(TakeStartupBackup(At(13, 10), Free(100 * kGB)), BackupOutcome::Made);
  EXPECT_EQ(CountItems(Dated("2026-12-13")), 3030);
  EXPECT_TRUE(fs::equivalent(Bak(), Dated("2026-12-13")));
}

// The exit's wait: a backup thread under way is told to stop and ends, leaving no
// unfinished file; a backup started later is not stopped by the earlier stop.
TEST_F(StartupBackups, TheExitWaitsForTheBackupThreadToStop) {
  FillItems(folder.DbPath(), 3000);
  StartBackupDatabase();
  EXPECT_TRUE(StopBackupDatabase(60000));
  for (const std::string& name : BackupFolderNames())
    EXPECT_EQ(name.find(".new"), std::string::npos) << name;
  StartBackupDatabase();
  for (int i = 0; i < 6000 && !fs::exists(Dated("2026-12-13")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(StopBackupDatabase(60000));
  EXPECT_EQ(CountItems(Dated("2026-12-13")), 3000);
}

}  // namespace
