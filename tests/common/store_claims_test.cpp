// Claims of shared work: on a server a thing claimed by one collector is refused to
// another until it is let go, runs out or its holder's session ends; the daily
// purge is one collector's. On the file every claim is granted.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "common/platform/clock.h"
#include "common/store/claims.h"
#include "common/store/connection.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

class StoreClaimsTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    first = OpenStore(GetParam(), folder);
    if (!first) GTEST_SKIP() << PgCluster::SkipReason();
    second = Another();
  }
  // One more collector's connection to the same store.
  std::unique_ptr<Connection> Another() { return std::make_unique<Connection>(StoreLocationIn(folder.Path())); }
  bool OnServer() const { return GetParam() == StoreKind::Server; }

  TempProgramFolder folder;
  std::unique_ptr<Connection> first, second;
};

const Rotation kRotations[] = {Rotation::NewsKeywords, Rotation::ForumKeywords,   Rotation::WeiboKeywords,
                               Rotation::Sources,      Rotation::SubscribedPages, Rotation::SearchSources};

TEST_P(StoreClaimsTest, AClaimedThingIsRefusedToAnotherCollectorUntilLetGo) {
  for (Rotation rotation : kRotations) {
    SCOPED_TRACE(TableOf(rotation).stamp + std::string(" of ") + TableOf(rotation).table);
    {
      const WorkClaim mine(*first, rotation, 1, DateTime{});
      ASSERT_TRUE(mine);
      EXPECT_EQ(static_cast<bool>(WorkClaim(*second, rotation, 1, DateTime{})), !OnServer());
      EXPECT_TRUE(WorkClaim(*second, rotation, 2, DateTime{}));  // another thing of the rotation
      EXPECT_TRUE(WorkClaim(*first, rotation, 1, DateTime{}));   // the holder's own again
    }
    EXPECT_TRUE(WorkClaim(*second, rotation, 1, DateTime{}));
  }
  // The news line's claim of a keyword leaves the forum line's claim of it free.
  const WorkClaim news(*first, Rotation::NewsKeywords, 7, DateTime{});
  EXPECT_TRUE(WorkClaim(*second, Rotation::ForumKeywords, 7, DateTime{}));
}

TEST_P(StoreClaimsTest, AThingStampedSinceItWasReadIsNotClaimed) {
  first->Execute("insert into keystrings(keyword,clsid,isvalid,source,cjdt1) values('k',1,true,'x',#2026-12-01 08:00:00#)");
  const int id = static_cast<int>(first->LastInsertId());
  const DateTime read = DateTime::FromParts(2026, 12, 1, 8, 0, 0);
  EXPECT_TRUE(WorkClaim(*second, Rotation::NewsKeywords, id, read));
  // Another collector did it after this one read the rotation.
  first->Execute("update keystrings set cjdt1=#2026-12-01 08:05:00# where id=" + std::to_string(id));
  EXPECT_EQ(static_cast<bool>(WorkClaim(*second, Rotation::NewsKeywords, id, read)), !OnServer());
  EXPECT_TRUE(WorkClaim(*second, Rotation::NewsKeywords, id, DateTime::FromParts(2026, 12, 1, 8, 5, 0)));
  // A stamp never written reads as day 0.
  first->Execute("insert into keystrings(keyword,clsid,isvalid,source) values('n',1,true,'x')");
  EXPECT_TRUE(WorkClaim(*second, Rotation::NewsKeywords, static_cast<int>(first->LastInsertId()), DateTime{}));
}

TEST_P(StoreClaimsTest, TheDailyPurgeIsOneCollectorsADay) {
  SetFixedNow(DateTime::FromParts(2026, 12, 12, 9, 0, 0));
  EXPECT_TRUE(TakeDailyPurge(*first));
  EXPECT_EQ(TakeDailyPurge(*second), !OnServer());
  EXPECT_EQ(TakeDailyPurge(*first), !OnServer());
  SetFixedNow(DateTime::FromParts(2026, 12, 13, 0, 0, 1));
  EXPECT_TRUE(TakeDailyPurge(*second));
  EXPECT_EQ(TakeDailyPurge(*first), !OnServer());
  // A collector whose clock is behind does not purge a day that is over.
  SetFixedNow(DateTime::FromParts(2026, 12, 12, 23, 59, 0));
  EXPECT_EQ(TakeDailyPurge(*Another()), !OnServer());
  ClearFixedNow();
}

INSTANTIATE_TEST_SUITE_P(Store, StoreClaimsTest, ::testing::Values(StoreKind::File, StoreKind::Server),
                         [](const auto& info) { return StoreKindName(info.param); });

// What only a server has: claims that run out, and claims of a collector that died.
class ServerClaimsTest : public StoreClaimsTest {};

TEST_P(ServerClaimsTest, AClaimThatRanOutIsTakenOverAndStaysWithItsNewHolder) {
  auto mine = std::make_unique<WorkClaim>(*first, Rotation::Sources, 3, DateTime{});
  ASSERT_TRUE(*mine);
  ASSERT_FALSE(WorkClaim(*second, Rotation::Sources, 3, DateTime{}));
  // The first collector's machine fell silent: no renewal for longer than the lease.
  Another()->Execute("update workclaims set expires=#2026-01-01 00:00:00# where thing=3");
  const WorkClaim taken(*second, Rotation::Sources, 3, DateTime{});
  EXPECT_TRUE(taken);
  mine.reset();  // the late first collector lets go of what is no longer its own
  EXPECT_FALSE(WorkClaim(*Another(), Rotation::Sources, 3, DateTime{}));
}

TEST_P(ServerClaimsTest, TheClaimsOfAKilledCollectorAreFreeAtOnce) {
  const WorkClaim mine(*first, Rotation::SubscribedPages, 4, DateTime{});
  ASSERT_TRUE(mine);
  ASSERT_FALSE(WorkClaim(*second, Rotation::SubscribedPages, 4, DateTime{}));
  // The collector is killed: the server ends its session.
  Another()->Execute("select pg_terminate_backend(backend) from workclaims where thing=4");
  bool taken = false;
  for (int i = 0; i < 50 && !taken; ++i) {
    taken = static_cast<bool>(WorkClaim(*second, Rotation::SubscribedPages, 4, DateTime{}));
    if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(taken);
}

TEST_P(ServerClaimsTest, AClosedConnectionLetsItsClaimsGo) {
  ASSERT_TRUE(first->Claims().Claim(Rotation::NewsKeywords, 5, DateTime{}));
  ASSERT_TRUE(first->Claims().Claim(Rotation::WeiboKeywords, 5, DateTime{}));
  first.reset();
  EXPECT_TRUE(WorkClaim(*second, Rotation::NewsKeywords, 5, DateTime{}));
  EXPECT_TRUE(WorkClaim(*second, Rotation::WeiboKeywords, 5, DateTime{}));
  EXPECT_EQ(second->Scalar("select count(1) from workclaims where rotation<>'purge'").raw(), Value(0).raw());
}

// A killed collector never lets go: its claims are free to take at once, and their
// rows go at the next collector's start; live claims and the purge day stay.
TEST_P(ServerClaimsTest, TheRowsOfAKilledCollectorsClaimsGoTheLiveOnesStay) {
  ASSERT_TRUE(first->Claims().Claim(Rotation::NewsKeywords, 6, DateTime{}));
  ASSERT_TRUE(first->Claims().Claim(Rotation::ForumKeywords, 6, DateTime{}));
  const WorkClaim live(*second, Rotation::Sources, 6, DateTime{});
  ASSERT_TRUE(live);
  ASSERT_TRUE(TakeDailyPurge(*second));
  EXPECT_EQ(second->Claims().ForgetEndedClaims(), 0);
  Another()->Execute("select pg_terminate_backend(backend) from workclaims where rotation like 'keystrings%'");
  int forgotten = 0;
  for (int i = 0; i < 50 && forgotten < 2; ++i) {
    forgotten += second->Claims().ForgetEndedClaims();
    if (forgotten < 2) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(forgotten, 2);
  EXPECT_EQ(second->Scalar("select count(1) from workclaims").raw(), Value(2).raw());  // the live claim, the day
  EXPECT_FALSE(WorkClaim(*Another(), Rotation::Sources, 6, DateTime{}));
}

INSTANTIATE_TEST_SUITE_P(Store, ServerClaimsTest, ::testing::Values(StoreKind::Server),
                         [](const auto& info) { return StoreKindName(info.param); });

}  // namespace
