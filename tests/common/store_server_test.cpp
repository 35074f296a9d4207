// The store on a PostgreSQL server: an empty database gets the shipped layout and
// rows (those of the shipped news.mdb), an old layout is upgraded to it, and a
// second run of the upgrade issues nothing.
#include <gtest/gtest.h>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/fulltext_schema.h"
#include "common/store/upgrade_schema.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/store_layout.h"
#include "tests/support/temp_program_folder.h"

namespace {

class StoreServer : public ::testing::Test {
 protected:
  void SetUp() override {
    cluster = PgCluster::Get();
    if (!cluster) GTEST_SKIP() << PgCluster::SkipReason();
  }
  bool Upgrade(Connection& db) {
    return UpgradeSchema(db, [&](const std::string& m) { failures.push_back(GbkToUtf8(m)); });
  }
  // Statements of the programs' dialect that an upgrade issues.
  int UpgradeStatements(Connection& db) {
    int statements = 0;
    db.SetStatementObserver([&](std::string_view) { ++statements; });
    EXPECT_TRUE(Upgrade(db));
    db.SetStatementObserver(nullptr);
    return statements;
  }

  PgCluster* cluster = nullptr;
  TempProgramFolder folder;
  std::vector<std::string> failures;
};

TEST_F(StoreServer, EmptyDatabaseGetsTheShippedLayoutAndRowsOnce) {
  const std::string conninfo = cluster->NewEmptyDatabase();
  Connection server(StoreLocation{"", conninfo});
  ASSERT_TRUE(Upgrade(server)) << (failures.empty() ? "" : failures[0]);
  Connection file(folder.DbPath());
  EXPECT_EQ(StoreLayout(server), StoreLayout(file));
  // The same rows in every table and view; the settings row value for value.
  for (const auto& table : file.TableNames())
    if (!IsFulltextObject(table))
      EXPECT_EQ(server.Scalar("select count(1) from " + table).raw(), file.Scalar("select count(1) from " + table).raw())
        << table;
  Recordset onServer = server.Open("select * from sysset"), inFile = file.Open("select * from sysset");
  for (int i = 0; i < inFile.FieldCount(); ++i)
    EXPECT_EQ(onServer[inFile.FieldName(i)].AsString(), inFile.FieldAt(i).AsString()) << inFile.FieldName(i);
  EXPECT_EQ(server.Open("select webname from searchsource order by id")["webname"].AsString(),
            file.Open("select webname from searchsource order by id")["webname"].AsString());

  EXPECT_EQ(UpgradeStatements(server), 0);
  Connection another(StoreLocation{"", conninfo});  // the next program to start
  EXPECT_EQ(UpgradeStatements(another), 0);
  EXPECT_TRUE(another.OnServer());
  EXPECT_EQ(another.Handle(), nullptr);
}

TEST_F(StoreServer, OldLayoutReachesTheShippedLayout) {
  Connection old(StoreLocation{"", cluster->NewEmptyDatabase()});
  old.Execute("create extension if not exists citext");
  for (const char* sql : kOldLayout) old.Execute(Utf8ToGbk(sql));
  ASSERT_TRUE(Upgrade(old)) << (failures.empty() ? "" : failures[0]);
  Connection file(folder.DbPath());
  EXPECT_EQ(StoreLayout(old), StoreLayout(file));
  EXPECT_EQ(old.Scalar("select count(1) from clstab where iord=clsid").raw(), Value(2).raw());
  EXPECT_EQ(old.Open("select newstype from clsnewstab")["newstype"].AsString(), "新闻"_gbk);
  EXPECT_EQ(old.Scalar("select days from sysset").raw(), Value(15).raw());
  EXPECT_EQ(UpgradeStatements(old), 0);
}

TEST_F(StoreServer, AnUnreachableServerOrAPasswordInNewsIniIsAStoreError) {
  EXPECT_THROW(Connection(StoreLocation{"", "host=/nonexistent port=1 dbname=x connect_timeout=2"}), StoreError);
  for (const char* conninfo : {"host=/nonexistent dbname=x password=secret", "postgresql://desk:secret@db/x"}) {
    try {
      Connection refused(StoreLocation{"", conninfo});
      ADD_FAILURE() << conninfo;
    } catch (const StoreError& e) {
      EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
