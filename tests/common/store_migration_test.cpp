// A desk's file moved to a server: every table arrives with its ids, texts and
// dates, the identities go on after the copied ids, a server that is some desk's
// already is refused untouched, and a copy broken off midway leaves nothing behind.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/fulltext_schema.h"
#include "common/store/store_migration.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

std::int64_t Number(Connection& db, const std::string& sql) { return db.Open(sql).FieldAt(0).AsInt64(); }

// Quotes, a backslash, a tab, line ends and characters GBK lacks (four bytes each).
const std::string kHostile = "引号' \"双\" 反斜杠\\ tab\t 换行\r\n𠀀𪚥 ''end";

class StoreMigration : public ::testing::Test {
 protected:
  void SetUp() override {
    cluster = PgCluster::Get();
    if (!cluster) GTEST_SKIP() << PgCluster::SkipReason();
    FillEveryTable();
  }

  // Rows in every table of the file, ids with gaps, hostile text and dates.
  void FillEveryTable() {
    Connection file(folder.DbPath());
    const std::string h = Q(Utf8ToGbk(kHostile));
    for (const std::string& sql : std::vector<std::string>{
             "insert into clstab(cls,iord) values(" + h + ",1)",
             "insert into clstab(cls,iord) values('第二类',2)",
             "insert into keystrings(keyword,clsid,isvalid,source,cjdt1) values(" + h + ",1,true,'全部',#2024-02-29 23:59:58#)",
             "insert into keystrings(keyword,clsid,isvalid,source) values('关键词',2,false,'系统内置')",
             "insert into newstab(keyid,keyword,title,dtime,nrzy,url,source,cjdate,nr,zt,newstype,bt) values(1," + h + "," + h +
                 ",#2019-12-31 00:00:00#," + h + ",'http://a.example/1','来源',#2026-12-13 08:09:10#," + h + ",0,'新闻','标题')",
             "insert into newstab(keyid,keyword,title,dtime,url,zt,newstype) values(1,'关键词','gone',#2020-01-01 10:00:00#,'http://a.example/2',1,'论坛')",
             "insert into newstab(keyid,keyword,title,dtime,url,zt,newstype) values(2,'关键词','third',#2021-06-01 12:30:00#,'http://a.example/3',1,'博客')",
             "delete from newstab where title='gone'",
             "insert into blogstab(keyid,title,dtime,nrzy,url,source,cjdate,zt) values(1," + h + ",#2022-03-04 05:06:07#," + h +
                 ",'http://b.example/1','博',#2022-03-04 05:06:08#,0)",
             "insert into weblink(webname,website) values(" + h + ",'http://w.example/')",
             "insert into websource(webname,website,newstype,idepth,isvalid,groupname,cjdt) values(" + h +
                 ",'http://s.example/','新闻',2,true,'默认',#2023-01-01 01:01:01#)",
             "insert into OrderTop(TopName,iord) values(" + h + ",1)",
             "insert into OrderPage(webname,website,topid,isvalid,cjfs,cjdt) values(" + h +
                 ",'http://o.example/',1,true,'快速采集',#2023-05-05 05:05:05#)",
             "insert into urllist(bt,url) values(" + h + ",'http://u.example/')",
             "insert into urlvisited(url) values('http://v.example/')",
             "insert into favorPage(clsid,pagetitle,pageurl) values(1," + h + ",'http://f.example/')",
             "insert into webgroup(groupname) values(" + h + ")",
             "insert into filterstring(filter,isvalid) values(" + h + ",true)",
             "insert into collectstate(kind,name,state,detail,lastok,dt) values('host','a.example','fail'," + h +
                 ",#2024-01-01 00:00:00#,#2024-01-02 03:04:05#)",
             "insert into enginestamps(keyid,engine,dt) values(1,'36NS',#2026-12-12 08:00:02#)",
             "insert into searchanswers(sourceid,url,etag,lastmod,basis,dt) values(1," + h +
                 ",'\"e1\"','Sat, 12 Dec 2026 08:00:00 GMT','0123456789abcdef',#2026-12-12 08:00:01#)",
         })
      file.Execute(sql);
    // What the programs never write but a file may hold: a NUL inside a text, a date
    // that is no date, text that is no UTF-8.
    sqlite3* raw = file.Handle();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "insert into urlvisited(url) values(?)", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, "nul\0inside", 10, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_exec(raw, "update collectstate set lastfail='no date' where name='a.example';"
                                "insert into urllist(bt,url) values(cast(x'41ff42' as text),'http://bad.example/')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const auto& table : FileTables(file))
      ASSERT_GT(Number(file, "select count(1) from " + table), 0) << table << " has no row to copy";
  }

  // The file's tables but its own full-text index and kept counts.
  static std::vector<std::string> FileTables(Connection& file) {
    std::vector<std::string> tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(file.Handle(), "select name from sqlite_master where type='table' and name not like 'sqlite%'",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      if (const std::string t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0)); !IsFulltextObject(t))
        tables.push_back(t);
    sqlite3_finalize(st);
    return tables;
  }

  // Every row of a table, every field as text, in id order where there is an id.
  static std::vector<std::string> Rows(Connection& db, const std::string& table, const std::string& order) {
    std::vector<std::string> rows;
    Recordset rs = db.Open("select * from " + table + (order.empty() ? "" : " order by " + order));
    for (; !rs.Eof(); rs.Next()) {
      std::map<std::string, std::string> fields;  // by lower-case name: the catalogues spell them differently
      for (int i = 0; i < rs.FieldCount(); ++i) {
        std::string name = rs.FieldName(i);
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        fields[name] = rs.FieldAt(i).AsString();
      }
      std::string row;
      for (const auto& [name, value] : fields) row += name + "=" + value + "|";
      rows.push_back(row);
    }
    return rows;
  }

  PgCluster* cluster = nullptr;
  TempProgramFolder folder;
};

TEST_F(StoreMigration, EveryTableArrivesWithItsIdsTextsAndDates) {
  const std::string conninfo = cluster->NewEmptyDatabase();
  std::vector<std::int64_t> done;
  std::int64_t total = -1;
  const MigrationResult result = MigrateToServer(folder.DbPath(), conninfo, [&](const std::string&, std::int64_t d, std::int64_t t) {
    done.push_back(d);
    total = t;
  });

  Connection file(folder.DbPath());
  Connection server(StoreLocation{"", conninfo});
  std::int64_t rows = 0;
  std::map<std::string, std::int64_t> copied;
  for (const auto& t : result.tables) {
    EXPECT_EQ(t.serverRows, t.fileRows) << t.name;
    copied[t.name] = t.fileRows;
    rows += t.fileRows;
  }
  for (const auto& table : FileTables(file)) {
    ASSERT_TRUE(copied.count(table)) << table << " was not copied";
    EXPECT_EQ(Number(server, "select count(1) from " + table), copied[table]) << table;
  }
  ASSERT_FALSE(done.empty());
  EXPECT_EQ(total, rows);
  EXPECT_EQ(done.back(), rows);
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));

  // Field by field, ids and their gaps kept.
  for (const auto& [table, order] : std::vector<std::pair<std::string, std::string>>{
           {"newstab", "id"}, {"blogstab", "id"}, {"keystrings", "id"}, {"clstab", "clsid"}, {"sysset", ""},
           {"websource", "id"}, {"orderpage", "id"}, {"favorpage", "id"}, {"webgroup", "id"}, {"searchsource", "id"}})
    EXPECT_EQ(Rows(server, table, order), Rows(file, table, order)) << table;
  EXPECT_EQ(server.Open("select title from newstab where id=1")["title"].AsString(), Utf8ToGbk(kHostile));
  EXPECT_EQ(Number(server, "select count(1) from newstab where id=2"), 0);
  EXPECT_EQ(server.Open("select dtime from newstab where id=3")["dtime"].AsString(), "2021-06-01 12:30:00");
  EXPECT_EQ(server.Open("select count(1) as n from newstab where dtime < #2020-01-01#")["n"].AsInt(), 1);

  // What no server column holds: the NUL becomes '?', the date that is none empty,
  // the broken byte '?'.
  EXPECT_EQ(Number(server, "select count(1) from urlvisited where url='nul?inside'"), 1);
  EXPECT_TRUE(server.Open("select lastfail from collectstate where name='a.example'")["lastfail"].IsNull());
  EXPECT_EQ(Number(server, "select count(1) from urllist where bt='A?B'"), 1);
  EXPECT_EQ(result.emptiedValues, 1);
  EXPECT_EQ(result.repairedTexts, 1);

  // New rows are numbered after the copied ones (inside a transaction, where the store
  // would not mend a clash of ids by itself).
  for (const auto& [table, key] : std::vector<std::pair<std::string, std::string>>{
           {"newstab", "id"}, {"clstab", "clsid"}, {"keystrings", "id"}, {"searchsource", "id"}}) {
    const std::int64_t largest = Number(file, "select max(" + key + ") from " + table);
    server.BeginTransaction();
    server.Execute("insert into " + table + "(" + (table == "clstab" ? "cls" : table == "searchsource" ? "webname" : "keyword") +
                   ") values('new')");
    server.CommitTransaction();
    EXPECT_EQ(server.LastInsertId(), largest + 1) << table;
  }
}

TEST_F(StoreMigration, AServerThatIsSomeDesksAlreadyIsRefusedUntouched) {
  struct Case {
    const char* statement;
    const char* says;
  } cases[] = {
      {"insert into newstab(keyword,title) values('k','t')", "已有 1 条信息"},
      {"insert into blogstab(title) values('t')", "已有 1 条信息"},
      {"insert into keystrings(keyword) values('k')", "已有关键词、分类或信息源"},
      {"insert into websource(webname) values('w')", "已有关键词、分类或信息源"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const std::string conninfo = cluster->NewShippedDatabase();
    Connection server(StoreLocation{"", conninfo});
    server.Execute(c.statement);
    const auto before = Rows(server, "sysset", "");
    try {
      MigrateToServer(folder.DbPath(), conninfo);
      ADD_FAILURE() << "not refused";
    } catch (const MigrationRefused& e) {
      EXPECT_NE(GbkToUtf8(e.what()).find(c.says), std::string::npos) << GbkToUtf8(e.what());
    }
    EXPECT_EQ(Number(server, "select count(1) from newstab") + Number(server, "select count(1) from blogstab") +
                  Number(server, "select count(1) from keystrings") + Number(server, "select count(1) from websource"),
              1);
    EXPECT_EQ(Rows(server, "sysset", ""), before);
  }
}

TEST_F(StoreMigration, ACopyBrokenOffMidwayLeavesTheServerWithoutTheDesk) {
  const std::string conninfo = cluster->NewEmptyDatabase();
  // Broken off as the last table begins: every other table is copied by then.
  EXPECT_THROW(MigrateToServer(folder.DbPath(), conninfo,
                               [&](const std::string& table, std::int64_t, std::int64_t) {
                                 if (table == "websource") throw StoreError("broken off");
                               }),
               StoreError);
  Connection server(StoreLocation{"", conninfo});
  for (const char* table : {"newstab", "blogstab", "keystrings", "clstab", "websource", "weblink"})
    EXPECT_EQ(Number(server, std::string("select count(1) from ") + table), 0) << table;
  // Only the layout stays, with the rows it ships with; the next try goes through.
  EXPECT_EQ(Number(server, "select count(1) from sysset"), 1);
  EXPECT_EQ(Number(server, "select count(1) from stockview"), 4);
  const MigrationResult result = MigrateToServer(folder.DbPath(), conninfo);
  for (const auto& t : result.tables) EXPECT_EQ(t.serverRows, t.fileRows) << t.name;
  EXPECT_EQ(Number(server, "select count(1) from newstab"), 2);
}

TEST(StoreMigrationAddress, APasswordInTheAddressIsRefusedBeforeAnyConnection) {
  for (const char* conninfo : {"host=/nonexistent dbname=x password=secret", "postgresql://desk:secret@db.invalid/x"})
    EXPECT_THROW(MigrateToServer("/nonexistent/news.mdb", conninfo), MigrationRefused) << conninfo;
}

}  // namespace
