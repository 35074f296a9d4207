// The kept counts on a server: the whole-archive counts of the overview pages read
// them, and they are the counts of the items after inserts, updates and deletes, and
// when two writers add the first item of a keyword and kind at once. The same for the
// counts per day, which the counts of a date window read for the days it holds whole.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/store/fulltext_plan.h"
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

// Counts of a date window, with the clock at noon and at midnight (a bound then falls
// on the first second of a day), bounds on one side or both, of the clock or of
// dates, cut days and whole days: each equals counting the items, after inserts,
// changes of date, keyword and kind, and deletes. Items lie on both sides of each
// midnight and on it; some have no date.
TEST_F(StoreServerCounts, WindowCountsAreThoseOfTheItems) {
  const char* kinds[] = {"'新闻'", "'微博'", "'论坛'", "NULL"};
  const char* keywords[] = {"'苹果'", "'APPLE'", "'橙子'", "'已删除'", "NULL"};
  const char* times[] = {"00:00:00", "00:00:01", "11:59:59", "12:00:00", "12:00:01", "23:59:59"};
  std::mt19937 rnd(7);
  auto insert = [&](int items) {
    WriteTransaction tx(*db);
    for (int i = 0; i < items; ++i) {
      const std::string dtime = rnd() % 20 == 0 ? "NULL"
                                                : "#2026-01-" + std::to_string(1 + rnd() % 12) + " " +
                                                      times[rnd() % 6] + "#";
      Run(std::string("insert into newstab(keyword,newstype,bt,dtime) values(") + keywords[rnd() % 5] + "," +
          kinds[rnd() % 4] + ",'t'," + dtime + ")");
    }
    tx.Commit();
  };
  insert(600);
  // A keyword listed twice in one category (another case: its items count twice) and
  // in a category clstab lacks (its items count in none).
  Run("insert into keystrings(keyword,clsid,isvalid) values('apple',101,1)");
  Run("insert into keystrings(keyword,clsid,isvalid) values('橙子',103,1)");
  const std::string T = "'新闻','论坛','贴吧','博客','微信'";
  const std::vector<std::string> conditions = {
      "clsnewstab where newstype in (" + T + ") and dtime>now()-5",
      "clsnewstab where newstype in (" + T + ") and newstype<>'新闻' and dtime>now()-4 and clsid=101",
      "clsnewstab where clsid=102 and dtime>now()-6 and dtime<now()-1",
      "clsnewstab where dtime>=#2026-01-03# and dtime<#2026-01-08 12:00:00# and keyword='apple' and clsid=101",
      "clsnewstab where dtime>now()-9 and (cls='二' or newstype is null) and clsid<>103",
      "clsnewstab where newstype='新闻' and dtime>now()-3 and clsid=101   ",
      "clsnewstab where newstype in (" + T + ") and newstype<>'新闻'  and dtime>now()-2.5  and cls='一'",
      "clsnewstab where dtime>now()-2 and dtime<now()-1",
      "newstab where newstype='新闻' and dtime>now()-4 and keyword='APPLE'",
      "newstab where dtime>=now()-6 and newstype<>'微博'",
      "newstab where dtime<=now()-1 and (keyword is null or newstype is null)",
      "newstab where dtime>=#2026-01-03# and dtime<#2026-01-08 12:00:00#",
      "newstab where dtime>#2026-01-03 12:00:00# and dtime<=#2026-01-03 23:59:59#",
      "newstab where dtime>now()-30",
  };
  auto check = [&](const char* when) {
    for (const char* now : {"2026-01-10 12:00:00", "2026-01-10 00:00:00"}) {
      DateTime t;
      ASSERT_TRUE(ParseDateTime(now, t));
      SetFixedNow(t);
      for (const auto& c : conditions)
        EXPECT_EQ(Count("select count(1) as tot from " + c), Count("select count(id) as tot from " + c))
            << when << ", now " << now << ": " << c;
    }
    ClearFixedNow();
  };
  check("after inserts");
  Run("update newstab set dtime=#2026-01-06 00:00:00# where id % 5 = 0");
  Run("update newstab set dtime=#2026-01-09 00:00:00# where id % 7 = 0");
  Run("update newstab set dtime=NULL where id % 11 = 0");
  Run("update newstab set keyword='Apple' where id % 9 = 0");
  Run("update newstab set newstype='新闻' where id % 4 = 0");
  check("after updates");
  Run("delete from newstab where id % 3 = 0");
  check("after deletes");
  // What the counts read is the kept numbers of the whole days, and the items of the
  // day the window cuts (at noon, now()-5 cuts 5 January and holds 7 January whole).
  DateTime noon;
  ASSERT_TRUE(ParseDateTime("2026-01-10 12:00:00", noon));
  SetFixedNow(noon);
  Run("insert into newstab(keyword,newstype,bt,dtime) values('苹果','新闻','t',#2026-01-07 08:00:00#)");
  Run("insert into newstab(keyword,newstype,bt,dtime) values('苹果','新闻','t',#2026-01-05 18:00:00#)");
  const std::int64_t items = Count("select count(id) as tot from newstab where dtime>now()-5");
  Run("update newstab_daycounts set n=n+1000 where keyword='苹果' and newstype='新闻' and itemday=#2026-01-07#");
  Run("update newstab_daycounts set n=n+1000 where keyword='苹果' and newstype='新闻' and itemday=#2026-01-05#");
  EXPECT_EQ(Count("select count(1) as tot from newstab where dtime>now()-5"), items + 1000);
  Run("update newstab_daycounts set n=n-1000 where n>1000");
  ClearFixedNow();
  Run("delete from newstab");
  check("after deleting all");
  EXPECT_EQ(Count("select count(1) from newstab_daycounts"), 0) << "a day without items keeps no row";
}

// Only counts whose every condition a count row holds, or that bounds dtime by a value
// of no column, are read from the counts per day.
TEST(StoreDayCountPlan, PlansOnlyWhatTheCountsHold) {
  const std::string window = "dtime>($1::timestamp(0)-15*interval '1 day')";
  struct Case {
    std::string sql;
    bool planned;
  };
  const Case cases[] = {
      {"select count(1) as tot from clsnewstab where newstype in ('a','b') and " + window, true},
      {"select count(*) from newstab where " + window + " and dtime<'2026-01-01 00:00:00' and keyword='k'", true},
      {"select count(1) as tot from clsnewstab where clsid=3 and (newstype='a' or newstype is null) and " + window,
       true},
      {"select count(1) as tot from newstab where newstype='a'", false},  // no window: the whole-archive counts
      {"select count(1) as tot from newstab where " + window + " and zt=0", false},
      {"select count(1) as tot from newstab where " + window + " or newstype='a'", false},
      {"select count(1) as tot from newstab where newstype='a' and " + window + " or keyword='k'", false},
      {"select count(1) as tot from newstab where dtime>cjdate", false},
      {"select count(1) as tot from newstab where dtime>(select max(dtime) from blogstab)", false},
      {"select count(1) as tot from newstab where dtime between '2026-01-01' and '2026-01-02'", false},
      {"select count(1) as tot from newstab where not " + window, false},
      {"select count(id) as tot from newstab where " + window, false},
      {"select count(1) as tot from newstab where cls='c' and " + window, false},  // no category without the view
      {"select count(1) as tot from blogstab where " + window, false},
      {"select count(1) as tot from newstab where dtime>jet_now(-15)", false},  // the file's text
  };
  for (const Case& c : cases)
    EXPECT_EQ(!fulltext::PlanKeptDayCount(c.sql).empty(), c.planned) << c.sql;
  EXPECT_EQ(fulltext::PlanKeptDayCount("select count(1) as tot from newstab where keyword='k' and " + window),
            "select (select coalesce(sum(n),0) from newstab_daycounts where keyword='k' and "
            "itemday>=date_trunc('day',(($1::timestamp(0)-15*interval '1 day'))::timestamp)+interval '1 day')+"
            "(select count(1) from newstab where (keyword='k' and " + window + ") and not ("
            "dtime>=date_trunc('day',(($1::timestamp(0)-15*interval '1 day'))::timestamp)+interval '1 day')) as tot ");
}

}  // namespace
