// The store on a PostgreSQL server: an empty database gets the shipped layout and
// rows (those of the shipped news.mdb), an old layout is upgraded to it, and a
// second run of the upgrade issues nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/fulltext_schema.h"
#include "common/store/postgres/pg_index_forms.h"
#include "common/store/postgres/pg_vacuum_settings.h"
#include "common/store/upgrade_schema.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/pg_session.h"
#include "tests/support/store_layout.h"
#include "tests/support/temp_program_folder.h"

namespace {

class StoreServer : public ::testing::Test {
 protected:
  void SetUp() override {
    cluster = PgCluster::Get();
    if (!cluster) GTEST_SKIP() << PgCluster::SkipReason();
  }
  // Messages from the upgrade arrive in the programs' GBK text and are turned into UTF-8 so that a
  // failing assertion prints them readably; callers show only the first one.
  bool Upgrade(Connection& db) {
    return UpgradeSchema(db, [&](const std::string& m) { failures.push_back(GbkToUtf8(m)); });
  }
  // Statements of the programs' dialect that an upgrade issues.
  int UpgradeStatements(Connection& db) {
    // Every statement the connection issues during the upgrade goes through the observer and
    // counts. A count of zero is how the tests below show that a second run of the upgrade changes
    // nothing.
    int statements = 0;
    db.SetStatementObserver([&](std::string_view) { ++statements; });
    EXPECT_TRUE(Upgrade(db));
    // The observer captures the local counter by reference, so it has to be cleared before
    // returning; otherwise a later statement would write to a counter that no longer exists.
    db.SetStatementObserver(nullptr);
    return statements;
  }

  // Stays null until SetUp finds a cluster; when there is none, SetUp skips the test, so no test
  // body dereferences it null.
  PgCluster* cluster = nullptr;
  // Its database file is the reference: the server's layout, rows and settings must match it.
  TempProgramFolder folder;
  std::vector<std::string> failures;
};

TEST_F(StoreServer, EmptyDatabaseGetsTheShippedLayoutAndRowsOnce) {
  const std::string conninfo = cluster->NewEmptyDatabase();
  Connection server(StoreLocation{"", conninfo});
  // Only the first failure is printed, since it usually explains the rest.
  ASSERT_TRUE(Upgrade(server)) << (failures.empty() ? "" : failures[0]);
  Connection file(folder.DbPath());
  EXPECT_EQ(StoreLayout(server), StoreLayout(file));
  // The same rows in every table and view; the settings row value for value.
  for (const auto& table : file.TableNames())
    if (!IsFulltextObject(table))
      EXPECT_EQ(server.Scalar("select count(1) from " + table).raw(), file.Scalar("select count(1) from " + table).raw())
        << table;
  // Each sysset field is looked up on the server by the file's field name, so the two tables may
  // order their columns differently.
  Recordset onServer = server.Open("select * from sysset"), inFile = file.Open("select * from sysset");
  for (int i = 0; i < inFile.FieldCount(); ++i)
    EXPECT_EQ(onServer[inFile.FieldName(i)].AsString(), inFile.FieldAt(i).AsString()) << inFile.FieldName(i);
  // Compares only the webname of the first row in id order.
  EXPECT_EQ(server.Open("select webname from searchsource order by id")["webname"].AsString(),
            file.Open("select webname from searchsource order by id")["webname"].AsString());

  EXPECT_EQ(UpgradeStatements(server), 0);
  // A fresh connection, like the next program to start, must also find nothing to do, so
  // idempotence does not depend on state held by the first connection.
  Connection another(StoreLocation{"", conninfo});  // the next program to start
  EXPECT_EQ(UpgradeStatements(another), 0);
  EXPECT_TRUE(another.OnServer());
  EXPECT_EQ(another.Handle(), nullptr);
}

TEST_F(StoreServer, OldLayoutReachesTheShippedLayout) {
  Connection old(StoreLocation{"", cluster->NewEmptyDatabase()});
  old.Execute("create extension if not exists citext");
  // The old layout's statements are written in UTF-8 here and converted to GBK, which is the text
  // the connection takes.
  for (const char* sql : kOldLayout) old.Execute(Utf8ToGbk(sql));
  ASSERT_TRUE(Upgrade(old)) << (failures.empty() ? "" : failures[0]);
  Connection file(folder.DbPath());
  EXPECT_EQ(StoreLayout(old), StoreLayout(file));
  EXPECT_EQ(old.Scalar("select count(1) from clstab where iord=clsid").raw(), Value(2).raw());
  // The literal is made GBK because AsString returns the store's GBK text.
  EXPECT_EQ(old.Open("select newstype from clsnewstab")["newstype"].AsString(), "新闻"_gbk);
  EXPECT_EQ(old.Scalar("select days from sysset").raw(), Value(15).raw());
  EXPECT_EQ(UpgradeStatements(old), 0);
}

// What an earlier build made: the ordered indexes without the NULL order the
// statements ask for, the unseen items' index and the time index without the item id.
const char* const kEarlierIndexForms[][2] = {
    {"newstab_kwtype", "create index newstab_kwtype on newstab(keyword,newstype,dtime)"},
    {"newstab_time", "create index newstab_time on newstab(dtime,newstype,keyword)"},
    {"newstab_new", "create index newstab_new on newstab(zt,dtime,newstype,keyword) where zt=0"},
    {"blogstab_new", "create index blogstab_new on blogstab(zt,dtime,keyid) where zt=0"},
};

TEST_F(StoreServer, IndexesOfAnEarlierFormAreBuiltAgainAndTheRowsStay) {
  const std::string conninfo = cluster->NewEmptyDatabase();
  Connection db(StoreLocation{"", conninfo});
  ASSERT_TRUE(Upgrade(db));
  // The shipped definitions are captured before the earlier forms replace them, so they can be
  // compared against after the upgrade.
  std::map<std::string, std::string> shipped;
  for (const auto& [name, definition] : db.IndexDefinitions()) shipped[name] = definition;
  // Forty rows: the 6 with i divisible by 7 (0, 7, …, 35) get a NULL date, odd i are 新闻 and even i
  // 论坛, and the 10 with i divisible by 4 get zt=1. Rebuilding the indexes must keep every one of
  // them.
  for (int i = 0; i < 40; ++i)
    db.Execute("insert into newstab(keyword,title,dtime,url,newstype,zt) values('k" + std::to_string(i % 3) +
               "','t" + std::to_string(i) + "'," + (i % 7 ? JetDate(DateTime::FromParts(2026, 3, 1 + i % 20, 8, i, 0)) : "null") +
               ",'http://h/" + std::to_string(i) + "','" + (i % 2 ? "新闻"_gbk : "论坛"_gbk) + "'," +
               std::to_string(i % 4 ? 0 : 1) + ")");
  const auto rows = [&] {
    std::vector<std::string> all;
    // Joining each row's columns in id order means that any row lost, added or altered changes the
    // vector.
    for (Recordset r = db.Open("select id,keyword,title,dtime,newstype,zt from newstab order by id"); !r.Eof(); r.Next())
      all.push_back(r["id"].AsString() + r["keyword"].AsString() + r["title"].AsString() + r["dtime"].AsString() +
                    r["newstype"].AsString() + r["zt"].AsString());
    return all;
  };
  const auto before = rows();
  for (const auto& [name, statement] : kEarlierIndexForms) {
    ASSERT_TRUE(RunAsAdministrator(conninfo, std::string("drop index ") + name));
    ASSERT_TRUE(RunAsAdministrator(conninfo, statement));  // untranslated: PostgreSQL's own NULL order
  }
  // An index a broken-off concurrent build left behind under the rebuild's name.
  ASSERT_TRUE(RunAsAdministrator(conninfo, "create index newstab_time_shipped on newstab(url)"));
  std::map<std::string, std::string> earlier;
  for (const auto& [name, definition] : db.IndexDefinitions()) earlier[name] = definition;
  // Each replaced index must really differ from its shipped form; otherwise the upgrade would have
  // nothing to rebuild and the test would prove nothing.
  for (const auto& [name, statement] : kEarlierIndexForms) EXPECT_NE(earlier[name], shipped[name]) << name;

  ASSERT_TRUE(Upgrade(db)) << (failures.empty() ? "" : failures[0]);
  std::map<std::string, std::string> after;
  for (const auto& [name, definition] : db.IndexDefinitions()) after[name] = definition;
  // The leftover index is erased from both maps, so the comparison is the same whether or not the
  // upgrade dropped it.
  after.erase("newstab_time_shipped");
  shipped.erase("newstab_time_shipped");
  EXPECT_EQ(after, shipped);
  // These three checks name the parts an earlier form lacked: the included id and the NULL order
  // of dtime.
  EXPECT_NE(after["newstab_new"].find("INCLUDE (id)"), std::string::npos) << after["newstab_new"];
  EXPECT_NE(after["newstab_time"].find("dtime NULLS FIRST"), std::string::npos) << after["newstab_time"];
  EXPECT_NE(after["newstab_time"].find("INCLUDE (id)"), std::string::npos) << after["newstab_time"];
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(UpgradeStatements(db), 0);
  Connection another(StoreLocation{"", conninfo});
  EXPECT_EQ(UpgradeStatements(another), 0);
}

// The tables the pages walk are visited by autovacuum after a fixed number of changes;
// what the server's administrator set for a table stays as it is.
TEST_F(StoreServer, WalkedTablesGetTheirAutovacuumSettingsAndAnAdministratorsValuesStay) {
  const std::string conninfo = cluster->NewEmptyDatabase();
  Connection db(StoreLocation{"", conninfo});
  ASSERT_TRUE(Upgrade(db));
  const auto sorted = [&](const char* table) {
    auto options = db.TableOptions(table);
    std::sort(options.begin(), options.end());
    return options;
  };
  // Both sides are sorted because the order in which a table's options are listed does not matter.
  auto ours = ServerVacuumSettings();
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(sorted("newstab"), ours);
  EXPECT_EQ(sorted("newsunread"), ours);
  // Tables outside the walked set get no options.
  EXPECT_TRUE(db.TableOptions("blogstab").empty());

  ASSERT_TRUE(RunAsAdministrator(conninfo, "alter table newstab set (autovacuum_vacuum_threshold=123, "
                                           "autovacuum_vacuum_insert_scale_factor=0.05)"));
  // Resetting a setting removes it, so the upgrade has it to set again; the check below expects
  // the full set on newsunread.
  ASSERT_TRUE(RunAsAdministrator(conninfo, "alter table newsunread reset (autovacuum_vacuum_scale_factor)"));
  ASSERT_TRUE(Upgrade(db));
  auto administrators = ours;
  for (auto& setting : administrators) {
    // rfind with position 0 tests for a prefix. The two values the administrator set replace ours
    // in the expectation, and every other setting stays ours.
    if (setting.rfind("autovacuum_vacuum_threshold=", 0) == 0) setting = "autovacuum_vacuum_threshold=123";
    if (setting.rfind("autovacuum_vacuum_insert_scale_factor=", 0) == 0)
      setting = "autovacuum_vacuum_insert_scale_factor=0.05";
  }
  std::sort(administrators.begin(), administrators.end());
  EXPECT_EQ(sorted("newstab"), administrators);
  EXPECT_EQ(sorted("newsunread"), ours);
  EXPECT_EQ(UpgradeStatements(db), 0);
}

// The comparison reads the server's canonical text against the translation's.
TEST(IndexForm, ComparesTableUniquenessColumnsAndCondition) {
  // The shipped form as the translation writes it; the server reports the same index in its own
  // canonical text, with schema, method and parenthesised condition.
  const char* const shipped = "create index newstab_new on newstab(zt NULLS FIRST,dtime NULLS FIRST) include (id) where zt=0";
  struct Case {
    const char* held;
    bool same;
  } cases[] = {
      {"CREATE INDEX newstab_new ON public.newstab USING btree (zt NULLS FIRST, dtime NULLS FIRST) INCLUDE (id) "
       "WHERE (zt = 0)", true},
      {"CREATE INDEX newstab_new ON public.newstab USING btree (zt, dtime) INCLUDE (id) WHERE (zt = 0)", false},
      {"CREATE INDEX newstab_new ON public.newstab USING btree (zt NULLS FIRST, dtime NULLS FIRST) WHERE (zt = 0)",
       false},
      {"CREATE UNIQUE INDEX newstab_new ON public.newstab USING btree (zt NULLS FIRST, dtime NULLS FIRST) INCLUDE "
       "(id) WHERE (zt = 0)", false},
      {"CREATE INDEX newstab_new ON public.blogstab USING btree (zt NULLS FIRST, dtime NULLS FIRST) INCLUDE (id) "
       "WHERE (zt = 0)", false},
      {"CREATE INDEX newstab_new ON public.newstab USING btree (zt NULLS FIRST, dtime NULLS FIRST) INCLUDE (id)",
       false},
      {"", false},  // left invalid by a broken-off build
  };
  // After the first case, each case differs from the shipped form in one thing: the NULL order,
  // the included column, uniqueness, the table, the condition, or an empty text.
  for (const auto& c : cases) EXPECT_EQ(SameIndexForm(c.held, shipped), c.same) << c.held;
}

TEST_F(StoreServer, AnUnreachableServerOrAPasswordInNewsIniIsAStoreError) {
  // A socket directory that does not exist and a 2-second timeout make the connection fail quickly
  // instead of hanging.
  EXPECT_THROW(Connection(StoreLocation{"", "host=/nonexistent port=1 dbname=x connect_timeout=2"}), StoreError);
  // A password in both the key=value form and the URI form of a connection string must be refused.
  for (const char* conninfo : {"host=/nonexistent dbname=x password=secret", "postgresql://desk:secret@db/x"}) {
    try {
      Connection refused(StoreLocation{"", conninfo});
      // Reached only if the constructor did not throw, which counts as a failure.
      ADD_FAILURE() << conninfo;
    } catch (const StoreError& e) {
      // The error text must not repeat the password it was given.
      EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
