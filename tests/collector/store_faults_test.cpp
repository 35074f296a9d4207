// The collector and a full disk or a damaged file: the lines rest, the monitor
// and the client are told, one retry a minute, and the lines start again once a
// write succeeds; a damaged file is refused at start with a clear line.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

#include "collector/app/collector_startup.h"
#include "collector/app/store_watch.h"
#include "collector/app/server_log.h"
#include "collector/lines/line_thread.h"
#include "common/store/file_replace.h"
#include "common/util/collect_state.h"
#include "common/util/disk_state.h"
#include "tests/collector/collector_fixture.h"
#include "tests/collector/log_lines.h"
#include "tests/support/damaged_file.h"

namespace {

class StoreFaults : public CollectorTest {
 protected:
  void TearDown() override {
    Collector().storeHalted = false;
    CollectorTest::TearDown();
  }
  // A real "database or disk is full" from the engine: the file may not grow.
  void FillTheDisk(Connection& c) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c.Handle(), "PRAGMA page_count", -1, &st, nullptr);
    sqlite3_step(st);
    const std::string pages = std::to_string(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    sqlite3_exec(c.Handle(), ("PRAGMA max_page_count=" + pages).c_str(), nullptr, nullptr, nullptr);
    EXPECT_THROW(
        c.Execute("insert into newstab(keyword,title,nrzy,dtime) values('k','t','" + std::string(20000, 'x') + "',now())"),
        StoreError);
  }
};

TEST_F(StoreFaults, FullDiskHaltsTheLinesRetriesOnceAMinuteAndResumes) {
  std::vector<std::string> told;
  int resumed = 0;
  std::uint64_t free = 10 * 1024;
  PrepareDiskState();
  StoreWatch watch({[&](const std::string& line) { told.push_back(line); }, [&] { ++resumed; },
                    [&] { return free; }});
  const auto t0 = StoreWatch::Clock::now();
  watch.Tick(db.get(), t0);
  EXPECT_FALSE(watch.Full());

  auto line = std::make_unique<Connection>(folder.DbPath());
  FillTheDisk(*line);
  watch.Tick(db.get(), t0);
  EXPECT_TRUE(watch.Full());
  EXPECT_TRUE(Collector().storeHalted);
  EXPECT_FALSE(StartLine("downloadthread"));  // no line starts while full
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rfind(DiskFullWords(), 0), 0u);
  EXPECT_NE(told[0].find("10 KB"), std::string::npos);
  EXPECT_TRUE(CollectorSaysDiskFull(db.get(), Now()));
  CollectState row;
  ASSERT_TRUE(ReadCollectState(*db, "store", "disk", row));
  EXPECT_EQ(row.state, "full");

  // Room again, but no retry before the minute is over.
  free = 100 * 1024 * 1024;
  watch.Tick(db.get(), t0 + std::chrono::seconds(59));
  EXPECT_TRUE(watch.Full());
  EXPECT_EQ(resumed, 0);
  watch.Tick(db.get(), t0 + std::chrono::seconds(61));
  EXPECT_FALSE(watch.Full());
  EXPECT_FALSE(Collector().storeHalted);
  EXPECT_EQ(resumed, 1);
  EXPECT_FALSE(CollectorSaysDiskFull(db.get(), Now()));
  ASSERT_TRUE(ReadCollectState(*db, "store", "disk", row));
  EXPECT_EQ(row.state, "ok");
  EXPECT_EQ(told.size(), 2u);
}

TEST_F(StoreFaults, NoRoomAtTheRetryStaysHalted) {
  std::uint64_t free = 10 * 1024;
  int resumed = 0;
  PrepareDiskState();
  StoreWatch watch({[](const std::string&) {}, [&] { ++resumed; }, [&] { return free; }});
  const auto t0 = StoreWatch::Clock::now();
  auto line = std::make_unique<Connection>(folder.DbPath());
  FillTheDisk(*line);
  watch.Tick(db.get(), t0);
  ASSERT_TRUE(watch.Full());
  watch.Tick(db.get(), t0 + std::chrono::seconds(61));
  EXPECT_TRUE(watch.Full());
  EXPECT_EQ(resumed, 0);
  EXPECT_TRUE(CollectorSaysDiskFull(nullptr, Now()));  // the state file tells it, retold at the retry
}

TEST_F(StoreFaults, DamagedFileIsRefusedAtStart) {
  db.reset();
  FillItems(folder.DbPath(), 2000);
  DamagePages(folder.DbPath(), 4);
  StartupResult r = InitialiseCollector();
  EXPECT_EQ(r.outcome, StartupOutcome::DamagedDatabase);
  EXPECT_EQ(LogMessages(folder.Path() + "server.log",
                        {"数据文件news.mdb已损坏，采集程序不在损坏的文件上工作，已退出；请启动客户端，按提示恢复数据文件:"_gbk})
                .size(),
            1u);
}

}  // namespace
