// Notifications between the programs sharing a store: a server delivers them at the
// commit of the transaction that sent them (never after a rollback) to every
// connection that listens, and a lost listening connection says so; the file has
// none and says that too, so that its readers poll.
#include <gtest/gtest.h>

#include <chrono>

#include "common/store/connection.h"
#include "common/store/new_items_notice.h"
#include "common/store/write_transaction.h"
#include "common/util/ini.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/pg_session.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Waits (up to a few seconds, so a busy machine does not fail the test) for the
// first notification; its count, or 0 when none came.
int Received(Connection& listener, int ms = 3000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until)
    if (const int n = listener.WaitForNotifications(100)) return n;
  return 0;
}

class StoreNotifications : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    listener = OpenStore(GetParam(), folder);
    if (!listener) GTEST_SKIP() << PgCluster::SkipReason();
    if (GetParam() == StoreKind::Server) sender = std::make_unique<Connection>(StoreLocationIn(folder.Path()));
  }

  TempProgramFolder folder;
  std::unique_ptr<Connection> listener, sender;
};

TEST_P(StoreNotifications, OnlyAServerHasThem) {
  const bool server = GetParam() == StoreKind::Server;
  EXPECT_EQ(listener->Listen(kNewItemsChannel), server);
  EXPECT_EQ(listener->Notify(kNewItemsChannel), server);
  EXPECT_EQ(listener->WaitForNotifications(0), server ? 1 : 0);  // a listener hears itself too
  AnnounceNewItem(*listener);  // never throws, on either
  EXPECT_EQ(listener->WaitForNotifications(0), server ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, StoreNotifications, ::testing::Values(StoreKind::File, StoreKind::Server),
                         [](const auto& info) { return StoreKindName(info.param); });

class ServerNotifications : public StoreNotifications {
 protected:
  void SetUp() override {
    StoreNotifications::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(listener->Listen(kNewItemsChannel));
  }
};

TEST_P(ServerNotifications, ArriveWhenTheStoringTransactionCommitsAndNeverAfterARollback) {
  {
    WriteTransaction kept(*sender);
    sender->Execute("insert into newstab(keyword,title,url,zt) values('k','t1','http://a/1',0)");
    AnnounceNewItem(*sender);
    AnnounceNewItem(*sender);  // a batch: the server sends one
    EXPECT_EQ(listener->WaitForNotifications(300), 0) << "before the commit";
    kept.Commit();
  }
  EXPECT_EQ(Received(*listener), 1);
  {
    WriteTransaction dropped(*sender);
    sender->Execute("insert into newstab(keyword,title,url,zt) values('k','t2','http://a/2',0)");
    AnnounceNewItem(*sender);
  }  // rolled back
  EXPECT_EQ(listener->WaitForNotifications(300), 0);
  AnnounceNewItem(*sender);  // outside a transaction: at once
  EXPECT_EQ(Received(*listener), 1);
}

TEST_P(ServerNotifications, ALostListeningConnectionIsAStoreError) {
  const std::string conninfo = ReadIniSetting(folder.Path(), "store", "server");
  ASSERT_EQ(TerminateSessions(conninfo, "LISTEN"), 1);
  EXPECT_THROW(
      {
        for (int i = 0; i < 30; ++i) listener->WaitForNotifications(100);
      },
      StoreError);
}

INSTANTIATE_TEST_SUITE_P(OnTheServer, ServerNotifications, ::testing::Values(StoreKind::Server),
                         [](const auto& info) { return StoreKindName(info.param); });

}  // namespace
