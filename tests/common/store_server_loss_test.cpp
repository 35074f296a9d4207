// The store when its server goes away and comes back (an administrator's restart):
// an open connection carries on, a statement that meets the loss says so in a way
// its caller can tell from a refused statement and is not done, a transaction cut
// in the middle leaves none of its rows, and nothing stored is lost or doubled.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/server_reach.h"
#include "common/store/write_transaction.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

class ServerLoss : public ::testing::Test {
 protected:
  void SetUp() override {
    cluster = PgCluster::Get();
    if (!cluster) GTEST_SKIP() << PgCluster::SkipReason();
    where = StoreLocation{"", cluster->NewShippedDatabase()};
    db = std::make_unique<Connection>(where);
    db->Execute("delete from newstab");
    ResetServerReach();
  }
  void TearDown() override {
    if (cluster && stopped) cluster->Resume();
    ResetServerReach();
  }
  void Stop() {
    ASSERT_TRUE(cluster->Stop());
    stopped = true;
  }
  void Resume() {
    ASSERT_TRUE(cluster->Resume());
    stopped = false;
  }
  static std::string Insert(const std::string& url) {
    return "insert into newstab(keyword,title,url,newstype,dtime) values('k','t " + url + "','" + url +
           "','" + "新闻"_gbk + "',now())";
  }
  static long long Count(Connection& c, const std::string& sql) { return c.Open(sql).FieldAt(0).AsInt64(); }
  // The number of items, once the connection answers again (its back-off may
  // hold it off for some seconds after the server is back).
  static long long ItemsOnceBack(Connection& c) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (true) {
      try {
        return Count(c, "select count(*) from newstab");
      } catch (const StoreError& e) {
        if (!e.ConnectionLost() || std::chrono::steady_clock::now() > until) throw;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  // The kind of error `run` ends in, or "done".
  static std::string Outcome(const std::function<void()>& run) {
    try {
      run();
      return "done";
    } catch (const StoreError& e) {
      return e.ConnectionLost() ? "lost" : "refused";
    }
  }

  PgCluster* cluster = nullptr;
  bool stopped = false;
  StoreLocation where;
  std::unique_ptr<Connection> db;
};

TEST_F(ServerLoss, AnOpenConnectionCarriesOnAfterARestartWithoutAnError) {
  for (const char* url : {"a", "b", "c"}) db->Execute(Insert(url));
  const std::uint64_t lostBefore = ServerLostErrors();
  ASSERT_TRUE(cluster->Restart());
  // The server said goodbye while the connection sat idle: the next statement goes
  // to the new server, a write as well as a read.
  EXPECT_EQ(db->Execute(Insert("d")), 1);
  EXPECT_EQ(Count(*db, "select count(*) from newstab"), 4);
  ASSERT_TRUE(cluster->Restart());
  EXPECT_EQ(Count(*db, "select count(*) from newstab"), 4);
  EXPECT_EQ(ServerLostErrors(), lostBefore);
  EXPECT_FALSE(CurrentServerReach().unreachable);
}

TEST_F(ServerLoss, WhileTheServerIsDownEveryStatementFailsAsLostAndNothingIsDone) {
  db->Execute(Insert("a"));
  EXPECT_EQ(Outcome([&] { db->Scalar("select nosuchcolumn from newstab"); }), "refused");
  EXPECT_FALSE(CurrentServerReach().unreachable);
  Stop();
  struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"query", [&] { db->Scalar("select count(*) from newstab"); }},
      {"insert", [&] { db->Execute(Insert("b")); }},
      {"update", [&] { db->Execute("update newstab set zt=1"); }},
      {"transaction", [&] { WriteTransaction t(*db); }},
      {"new connection", [&] { Connection another(where); }},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.run), "lost") << c.what;
  const ServerReach reach = CurrentServerReach();
  EXPECT_TRUE(reach.unreachable);
  EXPECT_FALSE(reach.message.empty());
  Resume();
  EXPECT_EQ(ItemsOnceBack(*db), 1);
  EXPECT_EQ(Count(*db, "select count(*) from newstab where zt=1"), 0);
  EXPECT_FALSE(CurrentServerReach().unreachable);
  EXPECT_GT(CurrentServerReach().answeredAt.days, 0);
  Connection another(where);
  EXPECT_EQ(Count(another, "select count(*) from newstab"), 1);
}

TEST_F(ServerLoss, ATransactionCutInTheMiddleLeavesNoneOfItsRows) {
  // Cut after its first row, and cut just before its commit.
  for (int rowsBeforeTheCut : {1, 2}) {
    SCOPED_TRACE(rowsBeforeTheCut);
    db->Execute("delete from newstab");
    std::string outcome;
    {
      WriteTransaction t(*db);
      db->Execute(Insert("first"));
      if (rowsBeforeTheCut == 2) db->Execute(Insert("second"));
      ASSERT_TRUE(cluster->Restart());
      outcome = Outcome([&] {
        if (rowsBeforeTheCut == 1) db->Execute(Insert("second"));
        t.Commit();
      });
    }
    EXPECT_EQ(outcome, "lost");
    EXPECT_EQ(ItemsOnceBack(*db), 0);
    // The whole transaction again, on the new connection: stored once.
    {
      WriteTransaction t(*db);
      db->Execute(Insert("first"));
      db->Execute(Insert("second"));
      t.Commit();
    }
    EXPECT_EQ(Count(*db, "select count(*) from newstab"), 2);
  }
}

TEST_F(ServerLoss, StoringThroughRestartsLosesAndDoublesNothing) {
  // A writer stores items as admission does (test for the address, then insert),
  // taking an item up again when the server was lost under it, while the server is
  // restarted twice.
  constexpr int kItems = 300;
  std::atomic<int> stored{0}, lost{0};
  std::set<int> reportedDone;
  std::thread writer([&] {
    Connection w(where);
    for (int i = 0; i < kItems; ++i) {
      const std::string url = "u" + std::to_string(i);
      for (int tries = 0; tries < 400; ++tries) {
        try {
          if (Count(w, "select count(*) from newstab where url='" + url + "'") == 0) {
            w.Execute(Insert(url));
            reportedDone.insert(i);
          }
          ++stored;
          std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a stream, not a burst
          break;
        } catch (const StoreError& e) {
          if (!e.ConnectionLost()) throw;
          ++lost;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      }
    }
  });
  for (int restart = 0; restart < 2; ++restart) {
    while (stored < (restart + 1) * kItems / 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(cluster->Stop());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(cluster->Resume());
  }
  writer.join();
  EXPECT_EQ(stored, kItems);
  EXPECT_GT(lost, 0);  // the writer did meet the server gone
  EXPECT_EQ(ItemsOnceBack(*db), kItems);
  EXPECT_TRUE(db->Open("select url from newstab group by url having count(*)>1").Eof());
  // Every insert reported done is stored (the rest were stored by a later try).
  for (int i : reportedDone)
    EXPECT_EQ(Count(*db, "select count(*) from newstab where url='u" + std::to_string(i) + "'"), 1);
}

}  // namespace
