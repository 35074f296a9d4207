// Killed in the middle of maintenance: each operation runs in a child process
// that is killed (SIGKILL) at a random moment of its run. Afterwards the file
// passes the integrity check, news.mdb is there, and the operation happened
// entirely or not at all (items, keywords counted before and after).
//
// NEWSDESK_KILL_ITEMS and NEWSDESK_KILL_ROUNDS make the run larger (the long run
// on 100,000 items is a benchmark, see the notes); the default stays short.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "client/maintenance/clear_data.h"
#include "client/maintenance/compaction.h"
#include "client/spreadsheet/list_transfer.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/store/file_checks.h"
#include "common/store/file_replace.h"
#include "common/store/write_transaction.h"
#include "tests/support/damaged_file.h"
#include "tests/support/temp_program_folder.h"

namespace fs = std::filesystem;

namespace {

int Setting(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

long long Count(const std::string& db, const char* sql) {
  Connection c(db);
  return c.Open(sql)["n"].AsInt();
}

// Runs `operation` in a child process of its own.
pid_t StartChild(const std::function<void()>& operation) {
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      operation();
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  return pid;
}

// Runs `operation` in a child to its end; returns how long it took, in microseconds.
long RunWhole(const std::function<void()>& operation) {
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  waitpid(StartChild(operation), &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
}

// Starts `operation` in a child and kills it after `delayUs`. True when it was
// killed before it ended.
bool RunKilled(const std::function<void()>& operation, long delayUs) {
  const pid_t pid = StartChild(operation);
  usleep(static_cast<useconds_t>(delayUs));
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status);
}

struct KilledMaintenance : ::testing::Test {
  TempProgramFolder folder;
  const int items = Setting("NEWSDESK_KILL_ITEMS", 20000);
  const int rounds = Setting("NEWSDESK_KILL_ROUNDS", 12);
  std::mt19937 random{20261213};
  std::string pristine;

  void SetUp() override {
    FillItems(folder.DbPath(), items);
    {
      Connection db(folder.DbPath());
      db.Execute("insert into blogstab(keyid,title,dtime,zt) values(1,'b',now(),0)");
    }
    pristine = folder.Path() + "pristine.mdb";
    CopyDatabaseFile(folder.DbPath(), pristine);
  }
  void Restart() {
    CopyDatabaseFile(pristine, folder.DbPath());
  }
  // What the next start finds: the leftovers removed, news.mdb whole.
  void CheckFileWhole() {
    RemoveInterruptedFiles();
    ASSERT_TRUE(fs::exists(folder.DbPath()));
    { Connection open(folder.DbPath()); }  // a journal left behind is written in
    std::string problem;
    EXPECT_TRUE(IntegrityCheck(folder.DbPath(), &problem)) << problem;
  }
  // Kills `operation` `rounds` times at random moments of its run; `check` sees
  // the file after each.
  void KillRepeatedly(const std::function<void()>& operation, const std::function<void()>& check) {
    const long whole = RunWhole(operation);
    check();
    std::uniform_int_distribution<long> moment(0, whole);
    int killed = 0;
    for (int i = 0; i < rounds; ++i) {
      Restart();
      killed += RunKilled(operation, moment(random));
      CheckFileWhole();
      check();
    }
    RecordProperty("killed", killed);
  }
};

TEST_F(KilledMaintenance, CompactionLeavesTheOldFileOrTheNewOne) {
  const long long before = CountItems(folder.DbPath());
  KillRepeatedly([this] { CompactDatabaseFile(folder.DbPath(), folder.Path() + "news_tmp.mdb"); },
                 [&] { EXPECT_EQ(CountItems(folder.DbPath()), before); });
}

TEST_F(KilledMaintenance, ClearingHistoryClearsBothTablesOrNeither) {
  const long long before = CountItems(folder.DbPath());
  KillRepeatedly(
      [this] {
        Connection db(folder.DbPath());
        ClearCollectedItems(db);
      },
      [&] {
        const long long news = Count(folder.DbPath(), "select count(1) as n from newstab");
        const long long blogs = Count(folder.DbPath(), "select count(1) as n from blogstab");
        EXPECT_TRUE((news == 0 && blogs == 0) || news + blogs == before) << news << " " << blogs;
      });
}

TEST_F(KilledMaintenance, ImportOfAnOldDatabaseReplacesTheFileWholeOrNotAtAll) {
  const std::string old = folder.Path() + "old.mdb";
  CopyDatabaseFile(pristine, old);
  {
    Connection db(old);
    db.Execute("delete from newstab where id % 3 = 0");
  }
  const long long mine = CountItems(folder.DbPath());
  const long long theirs = CountItems(old);
  ASSERT_NE(mine, theirs);
  // The steps of the import that touch files: the current file kept as a
  // dated copy, then the old database copied in its place.
  KillRepeatedly(
      [&] {
        CopyDatabaseFile(folder.DbPath(), folder.Path() + "news_20261213090000.bak");
        CopyDatabaseFile(old, folder.DbPath());
      },
      [&] {
        const long long now = CountItems(folder.DbPath());
        EXPECT_TRUE(now == mine || now == theirs) << now;
      });
}

TEST_F(KilledMaintenance, ListImportStoresEveryRowOrNone) {
  const std::string sheet = folder.Path() + "keywords.xls";
  {
    const std::string other = folder.Path() + "other.mdb";
    CopyDatabaseFile(pristine, other);
    Connection db(other);
    WriteTransaction all(db);
    for (int i = 0; i < 3000; ++i)
      db.Execute("insert into keystrings(keyword,clsid,isvalid,source) values('kw" + std::to_string(i) + "',1,true,'')");
    all.Commit();
    ExportListToFile(db, ListKind::Keywords, sheet);
  }
  const long long before = Count(folder.DbPath(), "select count(1) as n from keystrings");
  KillRepeatedly(
      [&] {
        Connection db(folder.DbPath());
        const ImportOutcome outcome = ImportListFromFile(db, ListKind::Keywords, sheet);
        if (!outcome.error.empty()) throw 1;
      },
      [&] {
        const long long now = Count(folder.DbPath(), "select count(1) as n from keystrings");
        EXPECT_TRUE(now == before || now == before + 3000) << now;
      });
}

}  // namespace
