// The collector and a database server that goes away: the lines rest, the monitor
// and server.log say so, the server is tried again after 1 s and then twice as long
// each time up to a minute, and once it answers the lines start again and the
// outage is recorded in collectstate.
#include <gtest/gtest.h>

#include "collector/app/host_states.h"
#include "collector/app/server_log.h"
#include "collector/app/store_watch.h"
#include "collector/lines/line_thread.h"
#include "common/net/host_courtesy.h"
#include "common/store/server_reach.h"
#include "common/util/collect_state.h"
#include "tests/collector/collector_fixture.h"
#include "tests/collector/log_lines.h"
#include "tests/support/wait_for.h"

namespace {

class CollectorServerLoss : public ::testing::Test {
 protected:
  void SetUp() override {
    cluster = PgCluster::Get();
    if (!cluster) GTEST_SKIP() << PgCluster::SkipReason();
    db = OpenStore(StoreKind::Server, folder);
    ResetServerReach();
    Collector().storeHalted = false;
  }
  void TearDown() override {
    if (cluster && stopped) cluster->Resume();
    Collector().storeHalted = false;
    ResetServerReach();
  }

  PgCluster* cluster = nullptr;
  bool stopped = false;
  TempProgramFolder folder;
  std::unique_ptr<Connection> db;
};

TEST_F(CollectorServerLoss, LinesRestWithBackOffAndStartAgainWhenTheServerAnswers) {
  std::vector<std::string> told;
  int resumed = 0;
  StoreWatch watch({[&](const std::string& line) { told.push_back(line); }, [&] { ++resumed; },
                    [] { return std::uint64_t{1} << 30; }});
  auto t = StoreWatch::Clock::now();
  watch.Tick(db.get(), t);
  EXPECT_FALSE(watch.ServerLost());

  ASSERT_TRUE(cluster->Stop());
  stopped = true;
  EXPECT_FALSE(WriteHeartbeat(*db));  // what a line meets
  watch.Tick(db.get(), t);
  ASSERT_TRUE(watch.ServerLost());
  EXPECT_TRUE(Collector().storeHalted);
  EXPECT_FALSE(StartLine("downloadthread"));  // no line starts while the server is gone
  ASSERT_EQ(told.size(), 1u);
  const std::string lostWords = "数据库服务器无法连接"_gbk;
  EXPECT_EQ(told[0].rfind(lostWords, 0), 0u);
  EXPECT_NE(told[0].find("采集状态暂时写不进数据库"_gbk), std::string::npos);
  EXPECT_EQ(LogMessages(ServerLogPath(), {lostWords}).size(), 1u);

  // Tried again after 1 s, then after twice as long each time, up to a minute;
  // the monitor is not told again at every try.
  EXPECT_EQ(watch.ServerRetryWait(), std::chrono::seconds(1));
  watch.Tick(db.get(), t + std::chrono::milliseconds(500));
  EXPECT_EQ(watch.ServerRetryWait(), std::chrono::seconds(1));  // not yet
  for (int expected : {2, 4, 8, 16, 32, 60, 60}) {
    t += watch.ServerRetryWait();
    watch.Tick(db.get(), t);
    EXPECT_EQ(watch.ServerRetryWait(), std::chrono::seconds(expected));
  }
  EXPECT_TRUE(watch.ServerLost());
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(resumed, 0);

  ASSERT_TRUE(cluster->Resume());
  stopped = false;
  EXPECT_TRUE(WaitFor(
      [&] {
        t += watch.ServerRetryWait();
        watch.Tick(db.get(), t);
        return !watch.ServerLost();
      },
      30000));
  EXPECT_FALSE(Collector().storeHalted);
  EXPECT_EQ(resumed, 1);
  ASSERT_EQ(told.size(), 2u);
  const std::string backWords = "数据库服务器已恢复连接"_gbk;
  EXPECT_EQ(told[1].rfind(backWords, 0), 0u);
  EXPECT_EQ(LogMessages(ServerLogPath(), {backWords}).size(), 1u);
  CollectState row;
  ASSERT_TRUE(ReadCollectState(*db, "store", "server", row));
  EXPECT_EQ(row.state, "ok");
  EXPECT_NE(row.detail.find("无法连接"_gbk), std::string::npos);
  EXPECT_TRUE(WriteHeartbeat(*db));
}

// A host's state that changes while the server is gone is written once it is back:
// the newest report of each host waits, none is dropped.
TEST_F(CollectorServerLoss, HostReportsWaitForTheServerAndTheNewestIsWritten) {
  ResetHostCourtesy();
  ForgetWaitingHostStates();
  EnableHostCourtesy(true);
  const auto fail = [](const std::string& url) { HostTurn(url).Failed("connection refused"); };
  ASSERT_TRUE(cluster->Stop());
  stopped = true;
  fail("http://down.example/a");
  fail("http://down.example/b");  // the second failure in a row: reported failing
  PublishHostStates(*db);
  EXPECT_EQ(WaitingHostStates(), 1u);
  fail("http://down.example/c");  // the third: backed off
  fail("http://other.example/");
  fail("http://other.example/");
  PublishHostStates(*db);
  EXPECT_EQ(WaitingHostStates(), 2u);  // one report per host, the newest

  ASSERT_TRUE(cluster->Resume());
  stopped = false;
  EXPECT_TRUE(WaitFor(
      [&] {
        PublishHostStates(*db);
        return WaitingHostStates() == 0;
      },
      30000));
  EnableHostCourtesy(false);
  ResetHostCourtesy();
  CollectState down, other;
  ASSERT_TRUE(ReadCollectState(*db, "host", "down.example", down));
  EXPECT_EQ(down.state, "backoff");
  ASSERT_TRUE(ReadCollectState(*db, "host", "other.example", other));
  EXPECT_EQ(other.state, "failing");
}

}  // namespace
