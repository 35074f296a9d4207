// The kept counts on a server: the whole-archive counts of the overview pages read
// them, and they are the counts of the items after inserts, updates and deletes, and
// when two writers add the first item of a keyword and kind at once.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/write_transaction.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

class StoreServerCounts : public ::testing::Test {
 protected:
  void SetUp() override {
    cluster = PgCluster::Get();
    if (!cluster) GTEST_SKIP() << PgCluster::SkipReason();
    conninfo = cluster->NewShippedDatabase();
    db = std::make_unique<Connection>(StoreLocation{"", conninfo});
    Run("insert into clstab(clsid,cls,iord) values(101,'一',1)");
    Run("insert into clstab(clsid,cls,iord) values(102,'二',2)");
    for (const char* row : {"'苹果',101", "'Apple',101", "'橙子',102", "'橙子',101"})
      Run(std::string("insert into keystrings(keyword,clsid,isvalid) values(") + row + ",1)");
  }
  void Run(const std::string& utf8) { db->Execute(Utf8ToGbk(utf8)); }
  std::int64_t Count(const std::string& utf8) { return db->Open(Utf8ToGbk(utf8)).FieldAt(0).AsInt64(); }

  PgCluster* cluster = nullptr;
  TempProgramFolder folder;
  std::string conninfo;
  std::unique_ptr<Connection> db;
};

// By kind, keyword (any case) and category, with items of keywords that are gone,
// keywords listed twice, and items without kind or keyword: each count read from the
// kept numbers equals counting the items ("count(id)" is never read from them).
TEST_F(StoreServerCounts, CountsAreThoseOfTheItems) {
  const char* kinds[] = {"'新闻'", "'微博'", "'博客'", "'论坛'", "'贴吧'", "NULL"};
  const char* keywords[] = {"'苹果'", "'apple'", "'APPLE'", "'橙子'", "'已删除'", "NULL"};
  std::mt19937 rnd(5);
  {
    WriteTransaction tx(*db);
    for (int i = 0; i < 300; ++i)
      Run(std::string("insert into newstab(keyword,newstype,bt,dtime) values(") + keywords[rnd() % 6] + "," +
          kinds[rnd() % 6] + ",'t',#2026-01-01#)");
    tx.Commit();
  }
  const std::string T = "'新闻','论坛','贴吧','博客','微信'";
  const std::vector<std::string> conditions = {
      "newstab where newstype<>'微博'",
      "newstab where newstype='微博'",
      "newstab where newstype<>'微博' and keyword='APPLE'",
      "clsnewstab where newstype='新闻' and newstype in (" + T + ") ",
      "clsnewstab where  newstype<>'微博'  and newstype in (" + T + ")  ",
      "clsnewstab where  newstype<>'微博'  and newstype in (" + T + ") and cls='一'  ",
      "clsnewstab where newstype='微博' and clsid=101",
      "clsnewstab where newstype<>'微博' and keyword='苹果'",
  };
  auto check = [&](const char* when) {
    for (const auto& c : conditions)
      EXPECT_EQ(Count("select count(1) as tot from " + c), Count("select count(id) as tot from " + c))
          << when << ": " << c;
  };
  check("after inserts");
  Run("update newstab set newstype='微博' where id % 4 = 0");
  Run("update newstab set keyword='Apple' where id % 9 = 0");
  Run("update newstab set keyword=NULL where id % 10 = 0");
  Run("update newstab set zt=1");
  check("after updates");
  Run("delete from newstab where id % 3 = 0");
  check("after deletes");
  // What the counts read is the kept numbers.
  Run("update newstab_counts set n=n+1000 where keyword='橙子' and newstype='微博'");
  EXPECT_EQ(Count("select count(1) as tot from newstab where newstype='微博'"),
            Count("select count(id) as tot from newstab where newstype='微博'") + 1000);
  Run("update newstab_counts set n=n-1000 where keyword='橙子' and newstype='微博'");
  Run("delete from newstab");
  check("after deleting all");
}

// Two writers adding the first item of a new keyword at once: the second waits for the
// first one's count row and adds to it.
TEST_F(StoreServerCounts, TwoWritersOfANewKeywordShareOneCountRow) {
  Connection other(StoreLocation{"", conninfo});
  WriteTransaction tx(*db);
  Run("insert into newstab(keyword,newstype,bt) values('新词','新闻','a')");
  std::thread second([&] { other.Execute("insert into newstab(keyword,newstype,bt) values('新词','新闻','b')"_gbk); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  tx.Commit();
  second.join();
  EXPECT_EQ(Count("select count(1) from newstab_counts where keyword='新词'"), 1);
  EXPECT_EQ(Count("select count(1) as tot from newstab where keyword='新词'"), 2);
}

}  // namespace
