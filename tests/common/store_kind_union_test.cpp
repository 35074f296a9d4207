// A newest-first page of several kinds on a server runs as one ordered walk per kind
// merged by time: the rows and their order are those of the statement as written,
// which the file answers by its own plan.
#include <gtest/gtest.h>

#include <random>

#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/store/jet_sql.h"
#include "common/store/postgres/pg_kind_union.h"
#include "common/store/write_transaction.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

const char* const kColumns = "keyword,userdefine,title,bt,id,dtime,nrzy,url,source,nr,zt,clsid,newstype";
const std::string kKinds = "'新闻','博客','论坛','贴吧','微博'";

std::string Planned(const std::string& jet) {
  return pgplan::PlanKindUnion(TranslateJet(jet, {}, JetTarget::Postgres).sql);
}

TEST(StoreKindUnionText, OnlyAnOrderedPageOfSeveralKindsIsSplit) {
  const std::string page = std::string("select top 200 ") + kColumns + " from clsnewstab where newstype in (" + kKinds +
                           ") and newstype<>'新闻'  and dtime>now()-15 and clsid=3    order by dtime  desc,id desc";
  const std::string planned = Planned(page);
  ASSERT_FALSE(planned.empty()) << TranslateJet(page, {}, JetTarget::Postgres).sql;
  for (const char* kind : {"newstype='博客'", "newstype='论坛'", "newstype='贴吧'", "newstype='微博'"})
    EXPECT_NE(planned.find(kind), std::string::npos) << kind << " in " << planned;
  EXPECT_EQ(planned.find("newstype='新闻' and"), std::string::npos) << planned;  // ruled out by the <>

  const std::string untouched[] = {
      // one kind, a count, no order, no limit, an "or", a join, a computed column
      std::string("select top 200 ") + kColumns + " from clsnewstab where newstype='论坛' order by dtime desc",
      "select count(1) as tot from clsnewstab where newstype in (" + kKinds + ") and dtime>now()-15",
      std::string("select top 200 ") + kColumns + " from clsnewstab where newstype in (" + kKinds + ")",
      std::string("select ") + kColumns + " from clsnewstab where newstype in (" + kKinds + ") order by dtime desc",
      std::string("select top 200 ") + kColumns + " from clsnewstab where newstype in (" + kKinds +
          ") or zt=0 order by dtime desc",
      "select top 200 title,dtime from newstab,keystrings where newstype in (" + kKinds +
          ") order by dtime desc",
      "select top 200 title,max(dtime) as d from newstab where newstype in (" + kKinds + ") order by title",
      // a short list: the overview's block of ten
      std::string("select top 10 ") + kColumns + " from clsnewstab where newstype in (" + kKinds +
          ") and clsid=3 order by dtime desc,id desc",
      // the order names a column the page does not select
      "select top 200 title from newstab where newstype in (" + kKinds + ") order by dtime desc",
  };
  for (const auto& sql : untouched) EXPECT_EQ(Planned(sql), "") << sql;
}

class StoreKindUnion : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PgCluster::Get()) GTEST_SKIP() << PgCluster::SkipReason();
    file = OpenStore(StoreKind::File, fileFolder);
    server = OpenStore(StoreKind::Server, serverFolder);
  }
  void BothRun(const std::string& utf8) {
    file->Execute(Utf8ToGbk(utf8));
    server->Execute(Utf8ToGbk(utf8));
  }
  static std::vector<std::string> Rows(Connection& db, const std::string& utf8) {
    std::vector<std::string> rows;
    for (Recordset r = db.Open(Utf8ToGbk(utf8)); !r.Eof(); r.Next())
      rows.push_back(r["id"].AsString() + "|" + r["dtime"].AsString() + "|" + GbkToUtf8(r["newstype"].AsString()));
    return rows;
  }

  TempProgramFolder fileFolder, serverFolder;
  std::unique_ptr<Connection> file, server;
};

// Categories, keywords and kinds, many items at the same minute (ties broken by id),
// items without a date, kinds outside the list: every page of the table gives the
// file's rows in the file's order.
TEST_F(StoreKindUnion, PagesGiveTheRowsOfTheStatement) {
  BothRun("insert into clstab(clsid,cls,iord) values(101,'一',1)");
  BothRun("insert into clstab(clsid,cls,iord) values(102,'二',2)");
  for (const char* row : {"'苹果',101", "'橙子',101", "'香蕉',102"})
    BothRun(std::string("insert into keystrings(keyword,clsid,isvalid) values(") + row + ",true)");
  const char* kinds[] = {"'新闻'", "'博客'", "'论坛'", "'贴吧'", "'微博'", "'微信'", "NULL"};
  const char* keywords[] = {"'苹果'", "'橙子'", "'香蕉'"};
  const DateTime now = Now();
  std::mt19937 rnd(11);
  {
    WriteTransaction onFile(*file), onServer(*server);
    for (int i = 0; i < 400; ++i) {
      const int minutes = static_cast<int>(rnd() % 60) * 60;  // whole hours: many ties
      const std::string when = rnd() % 25 == 0 ? "NULL" : JetDate(now.AddMinutes(-minutes - 1440.0 * (rnd() % 20)));
      BothRun(std::string("insert into newstab(keyword,newstype,title,url,dtime,zt) values(") + keywords[rnd() % 3] +
              "," + kinds[rnd() % 7] + ",'t" + std::to_string(i) + "','http://h/" + std::to_string(i) + "'," + when +
              "," + std::to_string(rnd() % 2) + ")");
    }
    onFile.Commit();
    onServer.Commit();
  }
  const std::string cols = kColumns;
  const std::vector<std::string> pages = {
      "select top 60 " + cols + " from clsnewstab where newstype in (" + kKinds +
          ") and newstype<>'新闻'  and dtime>now()-15 and clsid=101    order by dtime  desc,id desc",
      "select top 50 " + cols + " from clsnewstab where newstype in (" + kKinds +
          ") and newstype<>'新闻'  and dtime>now()-15 and keyword='苹果' and zt=0    order by dtime  desc,id desc",
      "select top 80 " + cols + " from clsnewstab where newstype in ('论坛','微博') and clsid=102 order by dtime,id",
      "select top 300 " + cols + " from clsnewstab where newstype in (" + kKinds + ") order by dtime desc,id desc",
      "select top 70 " + cols + " from clsnewstab where newstype in ('博客','贴吧') and dtime>now()-3 order by id desc",
  };
  for (const auto& page : pages) {
    ASSERT_FALSE(Planned(page).empty()) << page;
    const auto expected = Rows(*file, page);
    EXPECT_FALSE(expected.empty()) << page;
    EXPECT_EQ(Rows(*server, page), expected) << page;
  }
}

}  // namespace
