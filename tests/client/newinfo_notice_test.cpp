// The new-item count on a team's server: an item the collector stores (its
// admission, on a connection of its own) is counted at once by a listening client,
// without its tick; the tick's count is then a slow sweep. A lost listening
// connection brings back the every-third-second count until listening resumes.
// On a file nothing listens and the tick counts as ever.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "client/app/client_settings.h"
#include "client/newinfo/new_item_counter.h"
#include "client/newinfo/new_item_watch.h"
#include "collector/admission/admission.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/util/ini.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/pg_session.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Waits up to `ms` (generous: the machine may be busy) for `done`.
bool Eventually(const std::function<bool()>& done, int ms = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

class NewItemNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    PgCluster* cluster = PgCluster::Get();
    if (!cluster) GTEST_SKIP() << PgCluster::SkipReason();
    location = UseServer(folder, cluster->NewShippedDatabase());
    collector = std::make_unique<Connection>(location);
    collector->Execute("insert into clstab(cls,iord) values(" + Q("甲类"_gbk) + ",1)");
    const std::string clsid = std::to_string(collector->LastInsertId());
    collector->Execute("insert into keystrings(keyword,clsid,isvalid,source) values('alpha'," + clsid + ",true," +
                       Q("系统内置"_gbk) + ")");
    keyword = {static_cast<int>(collector->LastInsertId()), "alpha"};
  }

  // What a collection line does with an admitted candidate.
  void Store(const std::string& title) {
    NewItem item;
    item.title = item.bt = title;
    item.dtime = Now();
    item.url = "http://example.com/" + title;
    item.source = "src";
    item.newstype = "新闻"_gbk;
    StoreItem(*collector, keyword, item);
  }
  // An item stored by a program that tells nobody (an older collector, a direct insert).
  void StoreSilently(const std::string& title) {
    collector->Execute("insert into newstab(keyword,keyid,title,bt,dtime,url,source,newstype,zt) values('alpha'," +
                       std::to_string(keyword.id) + "," + Q(title) + "," + Q(title) + "," + JetDate(Now()) +
                       ",'http://example.com/" + title + "','src'," + Q("新闻"_gbk) + ",0)");
  }

  const std::string types = "'新闻','微博'"_gbk;
  TempProgramFolder folder;
  StoreLocation location;
  std::unique_ptr<Connection> collector;
  KeywordRow keyword;
};

TEST_F(NewItemNotice, AStoredItemIsCountedWithoutTheTick) {
  std::atomic<int> shown{-1};
  std::atomic<bool> grew{false};
  NewItemCounter counter(location, [&](int count, bool more) {
    shown = count;
    grew = more;
  });
  ASSERT_TRUE(Eventually([&] { return counter.Listening(); }));
  counter.Start(types, 15);  // the window's first count
  counter.WaitIdle();
  EXPECT_EQ(counter.Count(), 0);

  Store("first");
  EXPECT_TRUE(Eventually([&] { return counter.Count() == 1; })) << "no recount after the notification";
  EXPECT_TRUE(Eventually([&] { return shown == 1; }));
  EXPECT_TRUE(grew);

  // While notifications arrive the tick's count is a sweep: it leaves a fresh count be.
  StoreSilently("second");
  counter.Poll(types, 15);
  counter.WaitIdle();
  EXPECT_EQ(counter.Count(), 1);
  Store("third");  // the next notification's count finds both
  EXPECT_TRUE(Eventually([&] { return counter.Count() == 3; }));
}

TEST_F(NewItemNotice, ALostListenerFallsBackToTheTickAndListensAgain) {
  NewItemCounter counter(location);
  ASSERT_TRUE(Eventually([&] { return counter.Listening(); }));
  counter.Start(types, 15);
  counter.WaitIdle();

  ASSERT_EQ(TerminateSessions(ReadIniSetting(folder.Path(), "store", "server"), "LISTEN"), 1);
  ASSERT_TRUE(Eventually([&] { return !counter.Listening(); }));
  Store("while away");  // nobody hears it
  counter.Poll(types, 15);  // the tick counts as on a file
  counter.WaitIdle();
  EXPECT_EQ(counter.Count(), 1);

  ASSERT_TRUE(Eventually([&] { return counter.Listening(); }, 10000)) << "listening did not resume";
  Store("after");
  EXPECT_TRUE(Eventually([&] { return counter.Count() == 2; }));
}

TEST(NewItemNoticeOnAFile, NothingListensAndEveryTickCounts) {
  TempProgramFolder folder;
  Connection db(folder.DbPath());
  db.Execute("insert into clstab(cls,iord) values(" + Q("甲类"_gbk) + ",1)");
  db.Execute("insert into keystrings(keyword,clsid,isvalid,source) values('alpha'," +
             std::to_string(db.LastInsertId()) + ",true," + Q("系统内置"_gbk) + ")");
  const KeywordRow keyword{static_cast<int>(db.LastInsertId()), "alpha"};
  bool noticed = false;
  NewItemCounter counter(folder.DbPath(), [&](int, bool) { noticed = true; });
  EXPECT_FALSE(counter.Listening());
  for (int tick = 1; tick <= 2; ++tick) {
    NewItem item;
    item.title = item.bt = "item" + std::to_string(tick);
    item.dtime = Now();
    item.url = "http://example.com/" + item.title;
    item.newstype = "新闻"_gbk;
    StoreItem(db, keyword, item);  // tells nobody on a file, and does not fail
    counter.Poll("'新闻'"_gbk, 15);
    counter.WaitIdle();
    EXPECT_EQ(counter.Count(), tick);
  }
  EXPECT_FALSE(noticed);
}

}  // namespace
