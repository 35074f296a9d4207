// Statements whose values are bound, not written into the text: the values arrive as
// given on either engine, and a writer whose values change every time runs one text.
#include <gtest/gtest.h>

#include <set>

#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

class StoreBoundValues : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    db = OpenStore(GetParam(), folder);
    if (!db) GTEST_SKIP() << PgCluster::SkipReason();
  }

  TempProgramFolder folder;
  std::unique_ptr<Connection> db;
};

TEST_P(StoreBoundValues, ValuesArriveAsGivenAndTheTextStaysOne) {
  std::set<std::string> texts;
  db->SetStatementObserver([&](std::string_view sql) { texts.insert(std::string(sql)); });
  const std::string insert = "insert into collectstate(kind,name,state,detail,lastok,lastfail,dt) values(?,?,?,?,?,?,?)";
  const DateTime at = DateTime::FromParts(2026, 12, 13, 8, 30, 5);
  // Texts that an inlined literal would have to quote: a quote, a question mark, a
  // character beyond GBK (four bytes in GB18030), and a value that reads like SQL.
  const std::string details[] = {"it's fine", "为什么?"_gbk, Utf8ToGbk("𠀋 字"), "x'); delete from collectstate; --"};
  int n = 0;
  for (const std::string& detail : details) {
    EXPECT_EQ(db->Execute(insert, {"host", "h" + std::to_string(++n), "failing", detail, at, Value(), at}), 1);
    EXPECT_GT(db->LastInsertId(), 0);
  }
  EXPECT_EQ(db->Execute("update collectstate set state=?,failures=? where kind=? and name=?", {"ok", 3, "host", "h2"}),
            1);
  EXPECT_EQ(texts.size(), 2u);  // one text per statement, whatever the values

  n = 0;
  for (const std::string& detail : details) {
    Recordset rs = db->Open("select * from collectstate where name='h" + std::to_string(++n) + "'");
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs["detail"].AsString(), detail);
    EXPECT_EQ(FormatDateTimeFull(rs["lastok"].AsDateTime()), "2026-12-13 08:30:05");
    EXPECT_TRUE(rs["lastfail"].IsNull());
  }
  EXPECT_EQ(db->Open("select count(*) as n from collectstate where state='ok' and failures=3")["n"].AsInt(), 1);
  EXPECT_EQ(db->Execute("delete from collectstate where kind=? and name<>?", {"host", "h1"}), 3);
  EXPECT_EQ(db->Open("select count(*) as n from collectstate")["n"].AsInt(), 1);
}

TEST_P(StoreBoundValues, AQueryOrAStatementThatReadsTheServersClockTakesNoValues) {
  EXPECT_THROW(db->Execute("select * from collectstate where name=?", {"x"}), StoreError);
  if (db->OnServer()) EXPECT_THROW(db->Execute("update collectstate set dt=now() where name=?", {"x"}), StoreError);
  // Without values the text runs as it always did.
  EXPECT_EQ(db->Execute("update collectstate set dt=now() where name='x'", {}), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreBoundValues, ::testing::Values(StoreKind::File, StoreKind::Server),
                         [](const auto& info) { return StoreKindName(info.param); });

}  // namespace
