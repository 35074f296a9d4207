// Recordsets: reading fields, and appending, editing and deleting rows through them;
// forward-only recordsets that read their rows as they are walked.
#include <gtest/gtest.h>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/write_transaction.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

class StoreRecordset : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    db = OpenStore(GetParam(), folder);
    if (!db) GTEST_SKIP() << PgCluster::SkipReason();
  }
  TempProgramFolder folder;
  std::unique_ptr<Connection> db;
};

TEST_P(StoreRecordset, AppendPostFillsIdAndDefaults) {
  Recordset rs = db->Open("select id,keyid,keyword,title,dtime,nrzy,url,source,cjdate,nr,zt,newstype,userdefine,bt   "
                         "from newstab where 1=2");
  EXPECT_TRUE(rs.Eof());
  for (int n = 0; n < 2; ++n) {
    rs.Append();
    rs.Set("keyword", "苹果"_gbk);
    rs.Set("title", "标题"_gbk + std::to_string(n));
    rs.Set("dtime", "2013-09-20 14:28");     // text of a date-time is stored in the full form
    rs.Set("cjdate", "2013-09-20");
    rs.Set("url", "http://a/" + std::to_string(n));
    rs.Set("userdefine", true);
    rs.Post();
  }
  EXPECT_EQ(rs.RecordCount(), 2);
  EXPECT_GT(rs["id"].AsInt(), 0);
  EXPECT_EQ(rs["id"].AsInt64(), db->LastInsertId());
  EXPECT_EQ(rs["zt"].AsInt(), 0);               // the column default, read back
  EXPECT_FALSE(rs["zt"].IsNull());
  EXPECT_EQ(rs["dtime"].AsString(), "2013-09-20 14:28:00");
  EXPECT_EQ(rs["cjdate"].AsString(), "2013-09-20");

  Recordset back = db->Open("select * from newstab where url='http://a/1'");
  ASSERT_FALSE(back.Eof());
  EXPECT_EQ(back["title"].AsString(), "标题1"_gbk);
  EXPECT_TRUE(back["userdefine"].AsBool());
  EXPECT_EQ(back["dtime"].AsDateTime(), DateTime::FromParts(2013, 9, 20, 14, 28, 0));
  EXPECT_EQ(db->Scalar("select dtime from newstab where url='http://a/1'").raw().index(), 3u);  // stored as text
}

TEST_P(StoreRecordset, EditPostsByPrimaryKeyOnlyTheChangedRow) {
  db->Execute("insert into keystrings(keyword,clsid,isvalid,source) values('a',1,true,'x')");
  db->Execute("insert into keystrings(keyword,clsid,isvalid,source) values('b',1,true,'x')");
  Recordset rs = db->Open("select id,keyword,clsid,isvalid,source from keystrings where keyword='b'");
  rs.Edit();
  rs.Set("clsid", 5);
  rs.Set("isvalid", false);
  rs.Set("source", "系统内置"_gbk);
  rs.Post();
  EXPECT_EQ(db->Scalar("select count(1) from keystrings where clsid=5 and isvalid=false").raw(), Value(1).raw());
  EXPECT_EQ(db->Scalar("select source from keystrings where keyword='a'").raw(), Value("x").raw());
}

TEST_P(StoreRecordset, EditsTheOneRowOfATableWithoutKey) {
  Recordset rs = db->Open("select * from sysset ");
  ASSERT_EQ(rs.RecordCount(), 1);
  rs.Edit();
  rs.Set("days", 30);
  rs.Set("multiKey", "每关键词各采集一次"_gbk);
  rs.Set("bprox", true);
  rs.Post();
  Recordset again = db->Open("select * from sysset");
  EXPECT_EQ(again["days"].AsInt(), 30);
  EXPECT_EQ(again["MULTIKEY"].AsString(), "每关键词各采集一次"_gbk);
  EXPECT_TRUE(again["bprox"].AsBool());
  EXPECT_EQ(again.RecordCount(), 1);
}

TEST_P(StoreRecordset, NavigationCancelDeleteAndErrors) {
  for (const char* w : {"a", "b", "c"})
    db->Execute("insert into filterstring(filter,isvalid) values(" + Q(w) + ",true)");
  Recordset rs = db->Open("select * from filterstring where filter<>'代开 发票'"_gbk + " order by id");
  EXPECT_EQ(rs.RecordCount(), 3);
  EXPECT_EQ(rs.RecNo(), 1);
  rs.Next();
  EXPECT_EQ(rs["filter"].AsString(), "b");
  rs.Delete();
  EXPECT_EQ(rs["filter"].AsString(), "c");
  rs.Append();
  rs.Set("filter", "d");
  rs.Cancel();
  EXPECT_EQ(db->Scalar("select count(1) from filterstring").raw(), Value(3).raw());  // a, c and the shipped word
  rs.Last();
  rs.Next();
  EXPECT_TRUE(rs.Eof());
  EXPECT_THROW(rs["filter"], StoreError);
  rs.First();
  EXPECT_THROW(rs["nosuch"], StoreError);
  Recordset joined = db->Open("select a.id from keystrings a, clstab b where a.clsid=b.clsid");
  joined.Append();
  EXPECT_THROW(joined.Post(), StoreError);   // not a single-table query
  Recordset dates = db->Open("select * from newstab where 1=2");
  dates.Append();
  EXPECT_THROW(dates.Set("dtime", "not a date"), StoreError);
}

// Rows of newstab, newest first, each field distinct so that a field read from the
// wrong row or column shows.
class StoreForwardRecordset : public StoreRecordset {
 protected:
  void SetUp() override {
    StoreRecordset::SetUp();
    if (IsSkipped()) return;
    for (int n = 1; n <= 4; ++n)
      db->Execute("insert into newstab(keyword,title,dtime,url,newstype,zt) values('k'," + Q("标题"_gbk + std::to_string(n)) +
                 ",#2013-09-2" + std::to_string(n) + " 10:00:00#," + Q("http://a/" + std::to_string(n)) + "," +
                 Q("新闻"_gbk) + "," + std::to_string(n % 2) + ")");
  }
  static constexpr const char* kNewestFirst = "select top 5000 id,title,dtime,url,zt from newstab order by dtime desc";
};

TEST_P(StoreForwardRecordset, WalksTheSameRowsAsTheRecordsetInMemory) {
  Recordset all = db->Open(kNewestFirst);
  Recordset walk = db->OpenForward(kNewestFirst);
  EXPECT_EQ(walk.FieldCount(), all.FieldCount());
  EXPECT_EQ(walk.RecordCount(), -1);  // not known before the walk ends
  EXPECT_FALSE(walk.IsEmpty());
  int rows = 0;
  for (; !walk.Eof(); walk.Next(), all.Next(), ++rows) {
    ASSERT_FALSE(all.Eof());
    EXPECT_EQ(walk.RecNo(), rows + 1);
    // Fields in any order and more than once.
    EXPECT_EQ(walk["url"].AsString(), all["url"].AsString());
    EXPECT_EQ(walk["title"].AsString(), all["title"].AsString());
    EXPECT_EQ(walk["url"].AsString(), all["url"].AsString());
    EXPECT_EQ(walk["dtime"].AsString(), all["dtime"].AsString());
    EXPECT_EQ(walk.FieldAt(4).AsInt(), all.FieldAt(4).AsInt());
  }
  EXPECT_EQ(rows, 4);
  EXPECT_TRUE(all.Eof());
  EXPECT_THROW(walk["title"], StoreError);  // no current row after the end
  walk.Next();                               // and nothing further
  EXPECT_TRUE(walk.Eof());
}

TEST_P(StoreForwardRecordset, EmptyOrFailingQueriesAndWhatItRefuses) {
  Recordset none = db->OpenForward("select id,title from newstab where 1=2");
  EXPECT_TRUE(none.Eof());
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(none.FieldCount(), 2);
  EXPECT_THROW(db->OpenForward("select nosuch from newstab"), StoreError);
  EXPECT_THROW(db->OpenForward("update newstab set zt=1"), StoreError);  // not a query: refused, not run
  EXPECT_EQ(db->Scalar("select count(1) from newstab where zt=0").raw(), Value(2).raw());

  Recordset walk = db->OpenForward(kNewestFirst);
  walk.First();  // still on the first row: allowed
  walk.Next();
  EXPECT_THROW(walk.First(), StoreError);
  EXPECT_THROW(walk.Prior(), StoreError);
  EXPECT_THROW(walk.Last(), StoreError);
  EXPECT_THROW(walk.MoveTo(1), StoreError);
  EXPECT_THROW(walk.Append(), StoreError);
  EXPECT_THROW(walk.Edit(), StoreError);
  EXPECT_THROW(walk.Set("zt", 1), StoreError);
  EXPECT_THROW(walk.Delete(), StoreError);
  EXPECT_EQ(walk["title"].AsString(), "标题3"_gbk);  // still where it was
}

TEST_P(StoreForwardRecordset, WalksWhileTheConnectionQueriesAndWrites) {
  // Two walks of one statement at once, and writes in between, as admission does
  // when several engines share a line's connection.
  Recordset first = db->OpenForward(kNewestFirst);
  Recordset second = db->OpenForward(kNewestFirst);
  second.Next();
  db->Execute("update newstab set zt=1 where zt=0");
  EXPECT_EQ(db->Open(kNewestFirst).RecordCount(), 4);
  EXPECT_EQ(first["title"].AsString(), "标题4"_gbk);
  EXPECT_EQ(second["title"].AsString(), "标题3"_gbk);
  int rows = 0;
  for (; !first.Eof(); first.Next()) ++rows;
  EXPECT_EQ(rows, 4);
}

// A walk that names the fields it reads sees the rows of the whole query in its
// order, also where the order has ties and "top" cuts through them: the rows a
// "top" keeps of equal times follow the plan, so the named fields are read by the
// same plan as the whole query or not at all.
TEST(StoreForwardFields, SameRowsAsTheWholeQueryWithOrWithoutAnIndexOfTheFields) {
  TempProgramFolder folder;
  Connection db{folder.DbPath()};
  // 60 titles in three equal times, inserted out of title order; one row with a NULL title.
  for (int n = 1; n <= 60; ++n)
    db.Execute("insert into newstab(keyword,title,dtime,url,newstype,nrzy) values('k'," +
               (n == 29 ? std::string("null") : Q("标题"_gbk + std::to_string(n * 37 % 60))) + ",#2026-12-0" +
               std::to_string(n % 3 + 1) + " 10:00:00#," + Q("http://a/" + std::to_string(n)) + "," + Q("新闻"_gbk) +
               ",'summary')");
  const std::string recent = "select top 25 id,keyid,keyword,title,dtime,nrzy,url,source,cjdate,nr,zt,newstype,userdefine,bt "
                             "  from newstab where newstype='"_gbk + "新闻"_gbk + "' and keyword='k' order by dtime desc";
  struct Case {
    const char* index;   // made before the walk, "" for the shipped indexes
    bool titleOnly;      // whether the walk's plan is the whole query's
  } cases[] = {
      {"", true},
      // Covers the walk's fields, and the whole query can't use it alone: another plan.
      {"create index test_cover on newstab(keyword,newstype,dtime,title)", false},
  };
  for (const Case& c : cases) {
    if (*c.index) db.Execute(c.index);
    std::vector<std::string> whole, walked;
    for (Recordset rs = db.Open(recent); !rs.Eof(); rs.Next()) whole.push_back(rs["title"].AsString());
    Recordset walk = db.OpenForward(recent, {"TITLE"});
    EXPECT_EQ(walk.FieldCount(), c.titleOnly ? 1 : 14) << c.index;
    for (; !walk.Eof(); walk.Next()) walked.push_back(walk["title"].AsString());
    EXPECT_EQ(walked, whole) << c.index;
    EXPECT_EQ(walked.size(), 25u);
  }
  // Named fields that the query does not have: the whole query, and its usual error.
  Recordset other = db.OpenForward(recent, {"nosuch"});
  EXPECT_EQ(other.FieldCount(), 14);
  EXPECT_THROW(other["nosuch"], StoreError);
}

// On a server a walk that names its fields receives only those columns of the
// query's rows, in the query's order; a field the query lacks, or a walk inside a
// write transaction (which a refused statement would end), gets the whole query.
TEST(StoreForwardFields, AServerSendsOnlyTheNamedFieldsOfTheQuerysRows) {
  if (!PgCluster::Get()) GTEST_SKIP() << PgCluster::SkipReason();
  TempProgramFolder folder;
  auto db = OpenStore(StoreKind::Server, folder);
  for (int n = 1; n <= 40; ++n)
    db->Execute("insert into newstab(keyword,title,dtime,url,newstype) values('k'," + Q("标题"_gbk + std::to_string(n * 7 % 40)) +
                ",#2026-12-0" + std::to_string(n % 3 + 1) + " 10:00:00#," + Q("http://a/" + std::to_string(n)) + "," +
                Q("新闻"_gbk) + ")");
  const std::string recent = "select top 25 id,keyword,title,dtime,nrzy,url from newstab where keyword='k' "
                             "order by dtime desc,id desc";
  std::vector<std::string> whole;
  for (Recordset rs = db->Open(recent); !rs.Eof(); rs.Next()) whole.push_back(rs["title"].AsString());
  ASSERT_EQ(whole.size(), 25u);
  const auto walked = [&](Recordset walk, int fields) {
    EXPECT_EQ(walk.FieldCount(), fields);
    std::vector<std::string> titles;
    for (; !walk.Eof(); walk.Next()) titles.push_back(walk["title"].AsString());
    return titles;
  };
  EXPECT_EQ(walked(db->OpenForward(recent, {"TITLE"}), 1), whole);
  EXPECT_EQ(walked(db->OpenForward(recent, {"title", "nosuch"}), 6), whole);
  WriteTransaction tx(*db);
  EXPECT_EQ(walked(db->OpenForward(recent, {"title"}), 6), whole);
  tx.Commit();
}

// The empty set a row is appended to ("... where 1=2") is asked of a server once;
// a change of the table on the connection makes it ask again.
TEST(StoreEmptySet, AServerAsksAgainAfterTheTableChanged) {
  if (!PgCluster::Get()) GTEST_SKIP() << PgCluster::SkipReason();
  TempProgramFolder folder;
  auto db = OpenStore(StoreKind::Server, folder);
  const std::string empty = "select * from filterstring where 1=2";
  const int columns = db->Open(empty).FieldCount();
  for (const char* word : {"甲", "乙"}) {
    Recordset rs = db->Open(empty);
    EXPECT_EQ(rs.FieldCount(), columns);
    EXPECT_TRUE(rs.Eof());
    rs.Append();
    rs.Set("filter", Utf8ToGbk(word));
    rs.Post();
  }
  EXPECT_EQ(db->Scalar("select count(1) from filterstring where filter in ('甲','乙')"_gbk).raw(), Value(2).raw());
  db->Execute("alter table filterstring add COLUMN extra int");
  EXPECT_EQ(db->Open(empty).FieldCount(), columns + 1);
}

TEST(StoreField, TextOfValues) {
  Value midnight(DateTime::FromParts(2013, 9, 20));
  Value number(std::int64_t{42});
  Value real(2.5);
  Value none;
  EXPECT_EQ(Field(&midnight, true).AsString(), "2013-09-20");
  EXPECT_EQ(Field(&midnight, false).AsString(), "2013-09-20 00:00:00");
  EXPECT_EQ(Field(&number, false).AsString(), "42");
  EXPECT_EQ(Field(&real, false).AsString(), "2.5");
  EXPECT_EQ(Field(&none, false).AsString(), "");
  EXPECT_EQ(Field(&none, false).AsInt(), 0);
  Value text("-1");
  EXPECT_TRUE(Field(&text, false).AsBool());
  EXPECT_EQ(Q("it's"), "'it''s'");
  EXPECT_EQ(JetDate(DateTime::FromParts(2013, 9, 2)), "#2013-09-02 00:00:00#");
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreRecordset, ::testing::Values(StoreKind::File, StoreKind::Server),
                         [](const auto& info) { return StoreKindName(info.param); });
INSTANTIATE_TEST_SUITE_P(Engines, StoreForwardRecordset, ::testing::Values(StoreKind::File, StoreKind::Server),
                         [](const auto& info) { return StoreKindName(info.param); });

}  // namespace
