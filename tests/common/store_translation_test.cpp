// The statement forms the programs issue, each run on a small database with a known result.
#include <gtest/gtest.h>

#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/store/jet_sql.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Runs every TEST_P twice, once for StoreKind::File and once for StoreKind::Server. SetUp fixes
// the clock and fills a small data set, so each case below has one known answer on both engines.
class StoreTranslation : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    // With now fixed at 2013-09-20 12:00, now()-15 is 2013-09-05 12:00. Only item 2 (2013-09-01)
    // falls outside that window.
    SetFixedNow(DateTime::FromParts(2013, 9, 20, 12, 0, 0));
    db = OpenStore(GetParam(), folder);
    // OpenStore gives null when the engine cannot be opened. The test is then skipped with the
    // cluster's reason instead of failing.
    if (!db) GTEST_SKIP() << PgCluster::SkipReason();
    // Seed: categories 1 and 2, and keywords 1 and 2 valid while keyword 3 is not. Items 1, 2 and
    // 5 use keyword 1's text and items 3 and 4 use keyword 2's. Item 3 is the only row with zt=1.
    Run("insert into clstab(clsid,cls,iord) values(1,'新闻动态',1)");
    Run("insert into clstab(clsid,cls,iord) values(2,'行业',2)");
    Run("insert into keystrings(id,keyword,clsid,isvalid,source) values(1,'苹果',1,true,'系统内置')");
    Run("insert into keystrings(id,keyword,clsid,isvalid,source) values(2,'Apple',2,true,'系统内置,默认')");
    Run("insert into keystrings(id,keyword,clsid,isvalid,source) values(3,'停用',1,false,'默认')");
    Item(1, "苹果", "iPhone <em>苹果</em> 发布", "2013-09-20 10:00:00", "新闻", 0, "新浪");
    Item(2, "苹果", "Old news", "2013-09-01 09:00:00", "新闻", 0, "新浪");
    Item(3, "Apple", "APPLE Watch", "2013-09-19 08:30:00", "博客", 1, "Sina Blog");
    Item(4, "Apple", "微博一条", "2013-09-18 00:00:00", "微博", 0, "某人");
    Item(5, "苹果", "论坛帖子", "2013-09-20 11:00:00", "论坛", 0, "Tianya BBS");
  }
  void TearDown() override { ClearFixedNow(); }

  // Statements are written here in UTF-8 and handed to the connection as GBK.
  void Run(const std::string& utf8) { db->Execute(Utf8ToGbk(utf8)); }
  // The literal Q makes of a text written here in UTF-8, back in UTF-8 for Run.
  static std::string QU(const std::string& utf8) { return GbkToUtf8(Q(Utf8ToGbk(utf8))); }
  void Item(int id, const char* kw, const char* title, const char* when, const char* type, int zt, const char* src) {
    Run("insert into newstab(id,keyword,title,bt,dtime,url,source,newstype,zt,userdefine) values(" +
        std::to_string(id) + "," + QU(kw) + "," + QU(title) + "," + QU(title) + ",#" + when + "#," +
        QU("http://site/" + std::to_string(id)) + "," + QU(src) + "," + QU(type) + "," + std::to_string(zt) + ",false)");
  }
  // First field of the first row as text (UTF-8), "<none>" without a row.
  std::string First(const std::string& utf8) {
    // Converts the statement to GBK and the first field back to UTF-8, so expected values are
    // plain UTF-8 literals.
    Recordset rs = db->Open(Utf8ToGbk(utf8));
    return rs.Eof() ? "<none>" : GbkToUtf8(rs.FieldAt(0).AsString());
  }

  TempProgramFolder folder;
  std::unique_ptr<Connection> db;
};

// A labelled statement and the UTF-8 text of the first field of its first row.
struct Case {
  const char* what;
  const char* sql;
  const char* expected;
};

TEST_P(StoreTranslation, StatementFormsGiveKnownResults) {
  // Traces on newstab: the five items minus the one 微博 row give 4. Only item 2 is older than
  // now-15. Nested top: the newest two 苹果 rows are 5 (11:00) and 1 (10:00), re-sorted oldest
  // first, top 1 keeps item 1. The date range 09-19 to 09-21 holds items 1, 3 and 5. datediff 0
  // from 09-20 holds items 1 and 5. In the group-by case, "Apple" sorts before the Chinese
  // keyword.
  const Case cases[] = {
      {"count(1)", "select count(1) as tot from newstab where newstype<>'微博'", "4"},
      {"view with now()-N",
       "select count(1) as tot from clsnewstab where newstype='新闻' and dtime>now()-15 and clsid=1", "1"},
      {"now-N without parentheses", "select id from newstab where dtime<now-15", "2"},
      {"top N", "select count(1) from (select top 2 id from newstab order by dtime desc)", "2"},
      {"nested top paging",
       "select id,dtime from (select top 1 id,dtime from ( select top 2 id,dtime from  newstab where keyword='苹果'    "
       "order by dtime  desc ) order by dtime )  order by dtime  desc ",
       "1"},
      {"top with order by two keys", "select top 1 id from newstab order by dtime  desc,id desc", "5"},
      {"date literals, single-digit month and day",
       "select count(1) from newstab where dtime>=#2013-09-19# and dtime<#2013-9-21#", "3"},
      {"date literal with time", "select id from newstab where dtime=#2013-09-19 08:30:00#", "3"},
      {"sum over iif",
       "SELECT  SUM(iif(newstype = '新闻' , 1 , 0)) AS newsnum, SUM(iif(newstype <> '微博' and newstype <> '新闻',1, "
       "0)) AS bbsnum FROM newstab",
       "2"},
      {"instr with LCase finds the highlight",
       "select count(1) from newstab where 1=1  and instr(1,LCase(title),LCase('<EM>'),0)<>0 ", "1"},
      {"instr ignores ASCII case through LCase",
       "select id from newstab where  ( instr(1,LCase(bt),LCase('apple'),0)<>0 or "
       "instr(1,LCase(title),LCase('apple'),0)<>0)",
       "3"},
      {"text + concatenation in instr",
       "select count(1) from keystrings where isvalid=true and instr(','+source+',','系统内置')>0", "2"},
      {"concatenation tests membership", "select count(1) from keystrings where instr(','+source+',',',默认,')>0",
       "2"},
      {"concatenated value", "select ','+source+',' as s from keystrings where id=2", ",系统内置,默认,"},
      {"numbers still add", "select iord+1 from clstab where clsid=2", "3"},
      {"Rnd as a secondary sort key",
       "select count(1) from (select id,keyword,clsid,isvalid,source,cjdt1 from keystrings where isvalid=true and "
       "instr(','+source+',','系统内置')>0 order by cjdt1,Rnd(id))",
       "2"},
      {"FORMAT to minutes",
       "select id   from newstab where newstype='博客' and keyword='Apple' and  url='http://site/3' and "
       "FORMAT(dtime,'YYYY-MM-DD hh:mm')='2013-09-19 08:30'",
       "3"},
      {"datediff in days", "select count(1) from newstab where datediff(\"d\",dtime,#2013-09-20#)=0", "2"},
      {"datediff value", "select datediff(\"d\",dtime,#2013-09-20#) from newstab where id=3", "1"},
      {"group by having on the view",
       "select keyword,count(1) as num from clsnewstab where zt=0 and dtime>now-15   group by keyword having "
       "count(1)>0 order by keyword",
       "Apple"},
      {"false", "select count(1) from keystrings where isvalid=false", "1"},
      {"not in sub-select",
       "select count(1) from newstab where keyword not in (select keyword from keystrings where isvalid=true)", "0"},
      {"in sub-select on categories",
       "select count(1) from keystrings where clsid in (select clsid from clstab where cls='新闻动态') and "
       "isvalid=true",
       "1"},
      {"text comparison ignores ASCII case", "select id from keystrings where keyword='APPLE'", "2"},
      {"like ignores case", "select id from newstab where title like '%watch%'", "3"},
      {"quoted text is never rewritten", "select 'now-15 iif(true) + ''x'' #2013-1-1# top 5' as t",
       "now-15 iif(true) + 'x' #2013-1-1# top 5"},
      {"double-quoted text is text", "select \"a'b\" as t", "a'b"},
      {"max", "select max(iord) as imax from clstab  ", "2"},
      {"iif with true", "select iif(a.isvalid=true,'启用','未启用') as 启用状态 from keystrings a where a.id=3",
       "未启用"},
      {"cross join with seltab",
       "SELECT clstab.cls, seltab.chk FROM seltab, clstab INNER JOIN keystrings ON clstab.clsid=keystrings.clsid "
       "order by keystrings.clsid",
       "新闻动态"},
      {"the watcher's count", "select count(1) from (select id from clsnewstab where zt=0  and newstype in "
       "('新闻','博客','论坛','贴吧','微博') and dtime>now-15)", "3"},
      {"date column as text leaves out midnight", "select dtime from newstab where id=4", "2013-09-18"},
      {"date column as text keeps other times", "select dtime from newstab where id=3", "2013-09-19 08:30:00"},
      {"computed date as text leaves out midnight", "select max(dtime) from newstab where newstype='微博'",
       "2013-09-18"},
      {"now() as text", "select now() as t", "2013-09-20 12:00:00"},
      // A value of an in-list that "<>" rules out is left out: same rows.
      {"in-list and <> on the same column",
       "select count(1) from newstab where newstype in ('新闻','博客','论坛') and newstype<>'新闻'", "2"},
      {"in-list and <> on the view, with the window",
       "select count(1) from clsnewstab where newstype in ('新闻','博客','论坛','微博') and newstype<>'新闻'  and "
       "dtime>now()-15 and newstype<>'微博'",
       "2"},
      {"in-list and <> joined by or", "select count(1) from newstab where newstype in ('新闻','博客') or newstype<>'新闻'",
       "5"},
      {"<> on another column", "select count(1) from newstab where keyword in ('苹果','Apple') and newstype<>'苹果'",
       "5"},
      {"<> ruling out every value", "select count(1) from newstab where newstype in ('新闻') and newstype<>'新闻'",
       "0"},
  };
  // Every case runs even after a failure, and the message carries both the label and the
  // statement.
  for (const auto& c : cases) EXPECT_EQ(First(c.sql), c.expected) << c.what << ": " << c.sql;
}

// The rewrite behind the cases above: SQLite is not asked for a value that cannot match.
TEST(StoreTranslationText, InListLeavesOutTheValueThatIsRuledOut) {
  // Under "and", 'b' can never match, so it is dropped from the list. The doubled space before
  // newstype is also collapsed in the output.
  EXPECT_EQ(TranslateJet("select id from newstab where newstype in ('a','b','c') and  newstype<>'b' order by id").sql,
            "select id from newstab where newstype in ('a','c') and newstype<>'b' order by id");
  // Under "or", rows with 'b' still match through the list, so removing it would lose rows. The
  // text is left as written.
  EXPECT_EQ(TranslateJet("select id from newstab where newstype in ('a','b') or newstype<>'b'").sql,
            "select id from newstab where newstype in ('a','b') or newstype<>'b'");
}

// A server's index keeps NULL where the statements sort it (first going up, last going
// down), so that a newest-first page walks the index instead of sorting every row.
TEST(StoreTranslationText, ServerIndexesOrderNullAsTheStatementsDo) {
  // For the Postgres target, unmarked ascending keys and expressions get NULLS FIRST and desc keys
  // get NULLS LAST. A stated nulls clause is kept. A gin index has no order and is left alone.
  // Outside indexes, int still becomes integer.
  const Case cases[] = {
      {"plain", "create index a on newstab(dtime,newstype)",
       "create index a on newstab(dtime NULLS FIRST,newstype NULLS FIRST)"},
      {"partial, with included columns", "create index b on newstab(zt,dtime) include (id) where zt=0",
       "create index b on newstab(zt NULLS FIRST,dtime NULLS FIRST) include (id) where zt=0"},
      {"descending, stated, expression", "create unique index c on t(x desc, y nulls last, lower(z))",
       "create unique index c on t(x desc NULLS LAST, y nulls last, lower(z) NULLS FIRST)"},
      {"not an ordered index", "create index d on t using gin (x)", "create index d on t using gin (x)"},
      {"not an index", "create table t(a int)", "create table t(a integer)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TranslateJet(c.sql, {}, JetTarget::Postgres).sql, c.expected) << c.what;
    // Without the Postgres target, no NULLS clause is ever added.
    EXPECT_EQ(TranslateJet(c.sql).sql.find("NULLS"), std::string::npos) << c.what;
  }
}

TEST_P(StoreTranslation, WritesWithDatesNowAndCounts) {
  // Execute returns the number of rows it changed.
  EXPECT_EQ(db->Execute("update keystrings set cjdt1=#2013-09-20 14:28:00# where id=1"), 1);
  EXPECT_EQ(First("select cjdt1 from keystrings where id=1"), "2013-09-20 14:28:00");
  db->Execute("update keystrings set cjdt3=now() where id=1");
  EXPECT_EQ(First("select cjdt3 from keystrings where id=1"), "2013-09-20 12:00:00");
  // The same statement again later: now() is read at each run, not when first prepared.
  const char* recent = "select count(1) from newstab where dtime>now()-1";
  // At 09-20 12:00 the cutoff is 09-19 12:00, which keeps items 1 (10:00) and 5 (11:00). At 09-21
  // 10:30 the cutoff moves to 09-20 10:30, and only item 5 remains.
  EXPECT_EQ(First(recent), "2");
  SetFixedNow(DateTime::FromParts(2013, 9, 21, 10, 30, 0));
  EXPECT_EQ(First(recent), "1");
  // Restores the SetUp time so that now-15 below again removes only item 2.
  SetFixedNow(DateTime::FromParts(2013, 9, 20, 12, 0, 0));
  EXPECT_EQ(db->Execute("delete from newstab where  dtime<now-15"), 1);
  // Only item 4 is a 微博 row with zt=0.
  EXPECT_EQ(db->Execute("update newstab set zt=1 where zt=0 and newstype='微博'"_gbk), 1);
  // Five items minus the deleted item 2 leave 4.
  EXPECT_EQ(First("select count(1) as tot from newstab"), "4");
  // A text with a quote goes through Q and comes back whole.
  Run("insert into weblink(webname,website) values(" + QU("O'Brien's \"站\"") + ",'http://x')");
  EXPECT_EQ(First("select webname from weblink where website='http://x'"), "O'Brien's \"站\"");
  EXPECT_EQ(First("select count(1) from weblink where webname=" + QU("O'Brien's \"站\"")), "1");
}

TEST_P(StoreTranslation, ViewsOfSubscriptionsAndFavourites) {
  // Topic 1 with subscription 7, and a blogstab row whose keyid is 7, so the row appears under 财经
  // in vworder.
  Run("insert into OrderTop(id,TopName,iord) values(1,'财经',2)");
  Run("insert into OrderPage(id,webname,website,topid,isvalid,cjfs) values(7,'网易财经','http://money',1,true,"
      "'快速采集')");
  Run("insert into blogstab(keyid,title,dtime,url,source,cjdate,zt) values(7,'文章',#2013-09-20 08:00:00#,"
      "'http://money/1','网易财经',#2013-09-20#,0)");
  EXPECT_EQ(First("select count(1) as tot from vworder where    topname='财经'   and zt=0 and dtime>now-15"), "1");
  EXPECT_EQ(First("select * from vworderpage  where isvalid=true order by cjdt  "), "0");  // chk comes first
  EXPECT_EQ(First("select topname,count(1) as num from vworder where   zt=0 and dtime>now-15   group by topname "
                  "having count(1)>0"),
            "财经");
  // No favourites are seeded, so the view is empty.
  EXPECT_EQ(First("select count(1) from clsfavorpage"), "0");
  // A midnight value reads back as the date alone.
  EXPECT_EQ(First("select cjdate from blogstab"), "2013-09-20");
}

// Jet column types (identity, nvarchar, bit, memo, datetime) must create a usable table on both
// engines. ColumnNames, asked for "T1", returns the columns in declared order, with the added one
// last.
TEST_P(StoreTranslation, DefinitionStatements) {
  db->Execute("create table t1(id int identity(1,1) primary key ,name nvarchar(100),flag bit, memo1 memo, "
              "at datetime)");
  db->Execute("alter table t1 add COLUMN extra int");
  EXPECT_EQ(db->ColumnNames("T1"), (std::vector<std::string>{"id", "name", "flag", "memo1", "at", "extra"}));
  db->Execute("insert into t1(name) values('abc')");
  EXPECT_EQ(First("select flag from t1"), "0");          // bit defaults to false
  EXPECT_EQ(First("select count(1) from t1 where name='ABC'"), "1");  // text ignores case
  // Changing a column's length reports zero rows changed.
  EXPECT_EQ(db->Execute("alter table t1 alter column name nvarchar(255)"), 0);  // nothing to do
  // Dropping a constraint by this name raises StoreError.
  EXPECT_THROW(db->Execute(" ALTER TABLE newstab DROP CONSTRAINT url"), StoreError);
  db->Execute("create view v1 as select top 1 name from t1 order by id desc");
  EXPECT_EQ(First("select name from v1"), "abc");
  db->Execute("drop view v1");
  db->Execute("create index t1name on t1(name)");
  auto tables = db->TableNames();
  EXPECT_NE(std::find(tables.begin(), tables.end(), "t1"), tables.end());
  // A view that has been created and dropped must not show up in TableNames.
  EXPECT_EQ(std::find(tables.begin(), tables.end(), "v1"), tables.end());
}

TEST_P(StoreTranslation, ErrorsCarryTheStatement) {
  try {
    db->Execute("update nosuchtable set a=1");
    FAIL() << "no error";
  } catch (const StoreError& e) {
    // The failing statement's text must appear in the error message.
    EXPECT_NE(std::string(e.what()).find("update nosuchtable set a=1"), std::string::npos);
  }
  // Opening a file that does not exist throws from the constructor.
  EXPECT_THROW(Connection(folder.Path() + "missing.mdb"), StoreError);
}

// Test names take the engine name from StoreKindName, so a failure shows which engine it came
// from.
INSTANTIATE_TEST_SUITE_P(Engines, StoreTranslation, ::testing::Values(StoreKind::File, StoreKind::Server),
                         [](const auto& info) { return StoreKindName(info.param); });

}  // namespace
