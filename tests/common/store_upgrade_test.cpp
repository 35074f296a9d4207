// The schema upgrade on hand-made old layouts and on the shipped database.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/upgrade_schema.h"
#include "tests/support/store_layout.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Each test gets a fresh TempProgramFolder. folder.DbPath() is the shipped database in it, and
// failures collects every message the upgrade reports, so tests can check both the returned bool
// and the text.
class StoreUpgrade : public ::testing::Test {
 protected:
  // An old file: the first tables only, some of them older still.
  std::unique_ptr<Connection> OldDatabase() {
    // The old file is created beside the shipped database in the same temporary folder, so a test
    // can open and compare both.
    std::string path = folder.Path() + "old.mdb";
    Connection::CreateEmpty(path);
    auto db = std::make_unique<Connection>(path);
    // Each kOldLayout statement is converted from UTF-8 to GBK before it runs, the same encoding
    // the checks below use through Utf8ToGbk and the _gbk literals.
    for (const char* sql : kOldLayout) db->Execute(Utf8ToGbk(sql));
    return db;
  }

  // Returns UpgradeSchema's own result. The callback appends each reported message to failures, so
  // one call can leave several messages behind for the test to read.
  bool Upgrade(Connection& db) {
    return UpgradeSchema(db, [&](const std::string& m) { failures.push_back(m); });
  }

  TempProgramFolder folder;
  std::vector<std::string> failures;
};

// StoreLayout compares the whole upgraded structure with the shipped file's structure. The checks
// after it cover the data the upgrade must write, which a layout comparison cannot see.
TEST_F(StoreUpgrade, OldFileReachesTheShippedLayout) {
  auto old = OldDatabase();
  // If the upgrade fails, the first reported message is shown in UTF-8 so it is readable in the
  // test output. The message is empty when nothing was reported.
  ASSERT_TRUE(Upgrade(*old)) << (failures.empty() ? "" : GbkToUtf8(failures[0]));
  Connection shipped(folder.DbPath());
  EXPECT_EQ(StoreLayout(*old), StoreLayout(shipped));

  // Categories get their order, the settings row the values of the added columns.
  EXPECT_EQ(old->Scalar("select count(1) from clstab where iord=clsid").raw(), Value(2).raw());
  // sysset is read as one recordset on its first row. proxip is checked both for not being NULL
  // and for being empty, so a column added without filling in its value would fail.
  Recordset set = old->Open("select * from sysset");
  EXPECT_EQ(set["days"].AsInt(), 15);
  EXPECT_EQ(set["newsnum"].AsInt(), 10);
  EXPECT_FALSE(set["bbbsStyle"].AsBool());
  EXPECT_EQ(set["proxport"].AsInt(), 80);
  EXPECT_FALSE(set["proxip"].IsNull());
  EXPECT_EQ(set["proxip"].AsString(), "");
  EXPECT_TRUE(set["bweixing"].AsBool());
  EXPECT_EQ(set["multiKey"].AsString(), "只采集一次"_gbk);
  // Old items are news and show through the final item view.
  Recordset item = old->Open("select newstype,userdefine,bt,cls from clsnewstab");
  // ASSERT rather than EXPECT, because the column reads below need a current row.
  ASSERT_FALSE(item.Eof());
  EXPECT_EQ(item["newstype"].AsString(), "新闻"_gbk);
  EXPECT_FALSE(item["userdefine"].AsBool());
  // The heartbeat row exists at once; the one-row and starter rows are there.
  EXPECT_EQ(old->Scalar("select count(1) from cjzt").raw(), Value(1).raw());
  EXPECT_FALSE(old->Open("select  lastdt from cjzt")["lastdt"].AsString().empty());
  EXPECT_EQ(old->Scalar("select count(1) from seltab").raw(), Value(1).raw());
  EXPECT_EQ(old->Open("select groupname from webgroup")["groupname"].AsString(), "默认"_gbk);
  EXPECT_EQ(old->Scalar("select count(1) from favorCls where clsname='默认分类'"_gbk).raw(), Value(1).raw());
  EXPECT_EQ(old->Scalar("select count(1) from filterstring where isvalid=true").raw(), Value(1).raw());
  // Keywords now read from the built-in services (the step that introduced groups).
  EXPECT_EQ(old->Scalar("select count(1) from keystrings where source='系统内置'"_gbk).raw(), Value(1).raw());
}

// After a successful upgrade, a second run must find nothing to do. The statement observer counts
// every statement the connection executes, and the count must stay zero for the rerun on the old
// file and for the shipped file.
TEST_F(StoreUpgrade, SecondRunAndShippedFileIssueNoStatement) {
  auto old = OldDatabase();
  ASSERT_TRUE(Upgrade(*old));
  for (Connection* db : {old.get()}) {
    int statements = 0;
    // The observer is set only after the first upgrade, so only the second run's statements are
    // counted.
    db->SetStatementObserver([&](std::string_view) { ++statements; });
    EXPECT_TRUE(Upgrade(*db));
    EXPECT_EQ(statements, 0);
  }
  Connection shipped(folder.DbPath());
  int statements = 0;
  shipped.SetStatementObserver([&](std::string_view) { ++statements; });
  EXPECT_TRUE(Upgrade(shipped));
  EXPECT_EQ(statements, 0);
  // This covers all three upgrade runs of the test, because failures is never cleared.
  EXPECT_TRUE(failures.empty());
}

TEST_F(StoreUpgrade, NewsColumnsAddedOneAtATime) {
  // A file that already had newstype but neither userdefine nor bt.
  auto old = OldDatabase();
  // Only newstype exists, already filled with a value other than the default seen in the first
  // test. The upgrade must add bt and userdefine on their own and leave the one existing item's
  // type as it is, so the count for that value stays 1.
  old->Execute("alter table newstab add COLUMN newstype nvarchar(100)");
  old->Execute("update newstab set newstype='论坛'"_gbk);
  ASSERT_TRUE(Upgrade(*old));
  auto cols = old->ColumnNames("clsnewstab");
  EXPECT_NE(std::find(cols.begin(), cols.end(), "bt"), cols.end());
  EXPECT_NE(std::find(cols.begin(), cols.end(), "userdefine"), cols.end());
  EXPECT_EQ(old->Scalar("select count(1) from clsnewstab where newstype='论坛'"_gbk).raw(), Value(1).raw());
}

TEST_F(StoreUpgrade, FailureIsReportedWithTheDatabaseText) {
  std::string path = folder.Path() + "broken.mdb";
  Connection::CreateEmpty(path);
  // The upgrade must stop at the first step that fails. It returns false and reports exactly one
  // message: the fixed prefix followed by the database's error text, which names the missing
  // table.
  Connection db(path);  // no clstab at all: the first step cannot add its column
  EXPECT_FALSE(Upgrade(db));
  ASSERT_EQ(failures.size(), 1u);
  std::string message = GbkToUtf8(failures[0]);
  // rfind(prefix, 0) == 0 checks that the message starts with the prefix.
  EXPECT_EQ(message.rfind("升级旧版数据库时失败,请和开发人员联系：", 0), 0u) << message;
  EXPECT_NE(message.find("clstab"), std::string::npos) << message;
}

// The planner statistics of the file, index by index.
std::map<std::string, std::string> Statistics(Connection& db) {
  // Rows of sqlite_stat1 whose idx is NULL hold only a table's row count and are left out. Keying
  // by index name makes the comparisons independent of row order.
  std::map<std::string, std::string> stats;
  for (Recordset rs = db.Open("select idx,stat from sqlite_stat1 where idx is not null"); !rs.Eof(); rs.Next())
    stats[rs["idx"].AsString()] = rs["stat"].AsString();
  return stats;
}

// The same as Statistics, limited to the indexes of one table. The table name goes through Q
// before it is put into the query text.
std::map<std::string, std::string> StatisticsOf(Connection& db, const std::string& table) {
  std::map<std::string, std::string> stats;
  for (Recordset rs = db.Open("select idx,stat from sqlite_stat1 where idx is not null and tbl=" + Q(table));
       !rs.Eof(); rs.Next())
    stats[rs["idx"].AsString()] = rs["stat"].AsString();
  return stats;
}

TEST_F(StoreUpgrade, LostPlannerStatisticsComeBackAndAnalysedOnesStay) {
  auto shipped = std::make_unique<Connection>(folder.DbPath());
  const auto original = Statistics(*shipped);
  ASSERT_FALSE(StatisticsOf(*shipped, "newstab").empty());
  // Every index whose name starts with newstab must have a statistics row in the shipped file.
  // Otherwise the comparison after the restore would not cover it.
  for (const auto& index : shipped->IndexNames())
    if (index.rfind("newstab", 0) == 0) EXPECT_TRUE(original.count(index)) << index << " has no statistics";

  // Lost (an old file, a copy without them): written again, and only for that table.
  shipped->Execute("delete from sqlite_stat1 where tbl='newstab'");
  // This altered row marks statistics the upgrade must not rewrite. restored expects "7 7" to
  // survive, while only the deleted newstab rows are written again with their shipped values.
  shipped->Execute("update sqlite_stat1 set stat='7 7' where idx='blogstab_title'");
  ASSERT_TRUE(Upgrade(*shipped));
  auto restored = original;
  restored["blogstab_title"] = "7 7";
  EXPECT_EQ(Statistics(*shipped), restored);

  // Those of a real ANALYZE are the file's own and stay, also over a restart.
  for (int n = 0; n < 3; ++n)
    shipped->Execute("insert into newstab(keyword,title,dtime,url,newstype,zt) values('k','t" + std::to_string(n) +
                     "',#2013-09-20#,'http://a/" + std::to_string(n) + "','x',0)");
  // ANALYZE runs after three more rows are added, so newstab_kwtype gets a value different from
  // the shipped one. The EXPECT_NE makes sure the later equality is not met simply by restoring
  // the shipped values.
  shipped->Execute("ANALYZE newstab");
  const auto analysed = Statistics(*shipped);
  EXPECT_NE(analysed.at("newstab_kwtype"), original.at("newstab_kwtype"));
  // The connection is closed before reopening, so the test also covers a restart. The upgrade on
  // the new connection must execute nothing and keep the analysed statistics.
  shipped.reset();
  Connection again(folder.DbPath());
  int statements = 0;
  again.SetStatementObserver([&](std::string_view) { ++statements; });
  ASSERT_TRUE(Upgrade(again));
  EXPECT_EQ(statements, 0);
  EXPECT_EQ(Statistics(again), analysed);
  EXPECT_TRUE(failures.empty());
}

TEST_F(StoreUpgrade, IndexesOfEarlierBuildsAreReplaced) {
  Connection db(folder.DbPath());
  // newstab_new is removed and two index names of earlier builds are added. The upgrade must drop
  // both old names, create newstab_new again exactly once, and give it a statistics row.
  db.Execute("drop index newstab_new");
  db.Execute("create index newstab_unseen on newstab(zt,dtime,newstype,keyword)");
  db.Execute("create index newstab_newstype_dtime on newstab(newstype,dtime)");
  ASSERT_TRUE(Upgrade(db));
  const auto indexes = db.IndexNames();
  EXPECT_EQ(std::count(indexes.begin(), indexes.end(), "newstab_unseen"), 0);
  EXPECT_EQ(std::count(indexes.begin(), indexes.end(), "newstab_newstype_dtime"), 0);
  EXPECT_EQ(std::count(indexes.begin(), indexes.end(), "newstab_new"), 1);
  EXPECT_EQ(Statistics(db).count("newstab_new"), 1u);
  EXPECT_TRUE(failures.empty());
}

// The statistics are those of a full analysis: a sample of each index estimates the
// rows of each differently, and the planner then takes a table scan for an index walk.
TEST_F(StoreUpgrade, ClosingAConnectionAnalysesTablesItQueriedWithoutStatistics) {
  // The 3000 rows cycle their keyword through seven values. A full analysis records the exact row
  // count as the first field of every newstab stat, so each stat must begin with "3000", which a
  // sampled estimate need not do.
  constexpr int kRows = 3000;
  {
    Connection db(folder.DbPath());
    db.Execute("BEGIN");
    for (int i = 0; i < kRows; ++i) {
      db.Execute("insert into newstab(keyword,title,dtime,url,newstype,zt) values('k" + std::to_string(i % 7) +
                 "','t',#2013-09-20#,'http://a/" + std::to_string(i) + "','x',0)");
    }
    db.Execute("COMMIT");
    // The statistics are deleted after the commit. The second connection must still find none, so
    // closing this connection, which only wrote to newstab, adds no statistics.
    db.Execute("delete from sqlite_stat1 where tbl='newstab'");
  }
  {
    Connection db(folder.DbPath());
    EXPECT_TRUE(StatisticsOf(db, "newstab").empty());
    // This read is the only query on newstab. Closing the connection at the brace must then
    // analyse newstab, and the third connection reads the result.
    db.Open("select id from newstab where keyword='k1' and zt=0");
  }
  Connection db(folder.DbPath());
  const auto stats = StatisticsOf(db, "newstab");
  ASSERT_FALSE(stats.empty());
  // The first space-separated field of a stat is the table's row count, for example "3000 429 1"
  // gives "3000".
  for (const auto& [index, stat] : stats) EXPECT_EQ(stat.substr(0, stat.find(' ')), std::to_string(kRows)) << index;
}

}  // namespace

// In both the upgraded old file and the shipped file, every search source must be an example: a
// URL starting with http and containing {keyword}, switched off, with kwcode UTF-8 or GBK, and
// newstype set to 新闻. There must be at least two such rows.
TEST_F(StoreUpgrade, SearchSourcesArriveWithSwitchedOffRssExamples) {
  auto old = OldDatabase();
  ASSERT_TRUE(Upgrade(*old));
  Connection shipped(folder.DbPath());
  for (Connection* db : {old.get(), &shipped}) {
    Recordset rs = db->Open("select * from searchsource order by id");
    int examples = 0;
    for (; !rs.Eof(); rs.Next(), ++examples) {
      const std::string url = rs["searchurl"].AsString();
      EXPECT_NE(url.find("{keyword}"), std::string::npos) << url;
      EXPECT_EQ(url.rfind("http", 0), 0u) << url;
      EXPECT_FALSE(rs["isvalid"].AsBool()) << url;
      const std::string code = rs["kwcode"].AsString();
      EXPECT_TRUE(code == "UTF-8" || code == "GBK") << code;
      EXPECT_EQ(rs["newstype"].AsString(), "新闻"_gbk);
    }
    EXPECT_GE(examples, 2);
  }
  // A user's own sources and switches stay as they are when the upgrade runs again.
  old->Execute("update searchsource set isvalid=true");
  old->Execute("insert into searchsource(webname,searchurl,kwcode,newstype,isvalid) values('mine','http://s/?q={keyword}','GBK','论坛',true)"_gbk);
  const Value before = old->Scalar("select count(1) from searchsource where isvalid=true");
  ASSERT_TRUE(Upgrade(*old));
  EXPECT_EQ(old->Scalar("select count(1) from searchsource where isvalid=true").raw(), before.raw());
}

TEST_F(StoreUpgrade, FormerSearchSourceExamplesAreMendedAndTheUsersOwnRowsKept) {
  auto old = OldDatabase();
  // The table is created with a former build's columns and rows, so the upgrade meets an existing
  // searchsource table instead of creating one.
  old->Execute("create table searchsource(id int identity(1,1) primary key ,webname nvarchar(100),searchurl "
               "nvarchar(250),kwcode nvarchar(20),newstype nvarchar(50),isvalid bit,cjdt datetime )");
  const std::string baidu = "http://news.baidu.com/ns?word={keyword}&tn=newsrss&sr=0&cl=2&rn=20&ct=0";
  const std::string bing = "https://www.bing.com/news/search?q={keyword}&format=rss";
  for (const std::string& values :
       {"'" + "必应新闻RSS"_gbk + "','" + bing + "','UTF-8',false", "'" + "百度新闻RSS"_gbk + "','" + baidu + "','GBK',false",
        // the user's own: Baidu's example switched on, and a copy under another name
        "'" + "百度新闻RSS"_gbk + "','" + baidu + "','GBK',true", "'mine','" + baidu + "','GBK',false"})
    old->Execute("insert into searchsource(webname,searchurl,kwcode,isvalid) values(" + values + ")");
  ASSERT_TRUE(Upgrade(*old));
  std::vector<std::string> rows;
  for (Recordset rs = old->Open("select webname,isvalid from searchsource order by id"); !rs.Eof(); rs.Next())
    rows.push_back(rs["webname"].AsString() + (rs["isvalid"].AsBool() ? " on" : " off"));
  // The first example gains a note in its name. The switched-off copy of the second example is
  // gone, while the user's switched-on copy of it and the row under another name stay, in their
  // original order.
  EXPECT_EQ(rows, (std::vector<std::string>{"必应新闻RSS（需要能访问必应） off"_gbk, "百度新闻RSS on"_gbk, "mine off"}));
}
