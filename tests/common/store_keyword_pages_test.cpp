// Pages of one keyword's items over several kinds (or one kind behind the category
// view): the plan that merges the kinds' walks in time order gives the rows of the
// first page's select and of a later page's nested select as written, in their order,
// and only where every item of the keyword stands once in the list.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/fulltext_plan.h"
#include "common/store/jet_sql.h"
#include "tests/support/temp_program_folder.h"

namespace {

void Exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << ": " << sql;
}

// Every column of every row, in the order given.
std::vector<std::string> Rows(sqlite3* db, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << ": " << sql;
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      const auto* text = sqlite3_column_text(st, c);
      row += (text ? reinterpret_cast<const char*>(text) : "<null>") + std::string("|");
    }
    rows.push_back(row);
  }
  sqlite3_finalize(st);
  return rows;
}

std::vector<std::string> Ids(const std::vector<std::string>& rows) {
  std::vector<std::string> ids;
  for (const std::string& row : rows) ids.push_back(row.substr(0, row.find('|')));
  return ids;
}

std::string FirstPage(const std::string& columns, const std::string& from, int n) {
  return "select top " + std::to_string(n) + " " + columns + " " + from + "    order by dtime  desc,id desc";
}

std::string LaterPage(const std::string& columns, const std::string& from, int r, int n) {
  return "select " + columns + " from (select top " + std::to_string(r) + " " + columns + " from ( select top " +
         std::to_string(n) + " " + columns + " " + from + "   order by dtime  desc,id desc ) order by dtime,id )  " +
         "order by dtime  desc,id desc ";
}

bool ByKinds(const std::string& plan) { return plan.find("newstab_kwtype") != std::string::npos; }

// Items of keywords listed once, listed in two categories, in no existing category and
// spelled in another case; kinds that differ only in case; times that tie, are missing
// or are a number.
void FillItems(sqlite3* h) {
  Exec(h, "insert into clstab(clsid,cls,iord) values(1,'一',1)");
  Exec(h, "insert into clstab(clsid,cls,iord) values(2,'二',2)");
  Exec(h, "insert into keystrings(keyword,clsid,isvalid) values('苹果',1,1)");
  Exec(h, "insert into keystrings(keyword,clsid,isvalid) values('Apple',1,1)");
  Exec(h, "insert into keystrings(keyword,clsid,isvalid) values('橙子',1,1)");
  Exec(h, "insert into keystrings(keyword,clsid,isvalid) values('橙子',2,1)");
  Exec(h, "insert into keystrings(keyword,clsid,isvalid) values('梨',9,1)");
  const char* keywords[] = {"'苹果'", "'apple'", "'APPLE'", "'橙子'", "'梨'"};
  const char* kinds[] = {"'新闻'", "'论坛'", "'博客'", "'rss'", "'RSS'", "'微信'"};
  const char* times[] = {"'2026-01-05 08:00:00'", "'2026-01-05 08:00:00'", "'2026-01-06 09:30:00'", "NULL",
                         "'2026-01-04 23:59:59'", "20260105", "'2026-01-07 00:00:00'"};
  std::mt19937 rnd(11);
  Exec(h, "begin");
  for (int i = 0; i < 400; ++i) {
    const std::string when = rnd() % 3 ? "'2026-01-0" + std::to_string(3 + rnd() % 6) + " " +
                                             std::to_string(10 + rnd() % 14) + ":00:00'"
                                       : times[rnd() % 7];
    Exec(h, std::string("insert into newstab(keyword,newstype,bt,title,dtime) values(") + keywords[rnd() % 5] + "," +
                kinds[rnd() % 6] + ",'b','t'," + when + ")");
  }
  Exec(h, "commit");
}

TEST(StoreKeywordPages, LaterPagesByKindsGiveTheRowsOfTheNestedSelect) {
  TempProgramFolder folder;
  Connection db(folder.DbPath());
  sqlite3* h = db.Handle();
  FillItems(h);
  const std::string listed = "id,dtime,keyword,newstype,cls,clsid", plain = "id,dtime,keyword,newstype";
  const struct {
    std::string columns, from;
    bool byKinds;
    bool copies = false;  // items stand twice and their copies tie: only the ids are certain
  } lists[] = {
      // The keyword page's web column: several kinds, two of them one kind in another case.
      {listed, "from clsnewstab where newstype in ('论坛','博客','rss','RSS','微信') and newstype<>'新闻'  and "
               "dtime>#2026-01-05# and keyword='苹果'", true},
      {listed, "from clsnewstab where newstype='新闻' and dtime>#2026-01-04 12:00:00# and keyword='苹果'", true},
      // The keyword spelled in another case than its items; no dates (the items without a time too).
      {listed, "from clsnewstab where newstype in ('论坛','rss','新闻') and keyword='apple'", true},
      {plain, "from newstab where keyword='橙子' and newstype in ('新闻','RSS') and dtime<=#2026-01-07#", true},
      // A keyword listed in two categories stands twice in the list; one without a category never.
      {listed, "from clsnewstab where newstype in ('新闻','论坛') and keyword='橙子'", false, true},
      {listed, "from clsnewstab where newstype in ('新闻','论坛') and keyword='梨'", false},
      // Conditions the walks of the kinds do not hold.
      {listed, "from clsnewstab where newstype in ('新闻','论坛') and keyword='苹果' and zt=0", false},
      {listed, "from clsnewstab where newstype<>'新闻' and keyword='苹果'", false},
  };
  int planned = 0;
  for (const auto& list : lists)
    for (int size : {1, 4, 10})
      for (int page = 1; page <= 90 / size + 2; ++page)
        for (int r : {1, size / 2 + 1, size}) {
          if (page == 1 && r != size) continue;
          const std::string jet = page == 1 ? FirstPage(list.columns, list.from, size)
                                            : LaterPage(list.columns, list.from, r, size * page);
          const std::string nested = TranslateJet(jet).sql;
          bool rests = false;
          const std::string plan = fulltext::PlanQuery(h, nested, fulltext::WordPlan::ByFrequency, &rests);
          // A first page of one kind is left to SQLite's own walk.
          const bool oneKind = list.from.find("newstype='") != std::string::npos;
          ASSERT_EQ(ByKinds(plan), list.byKinds && !(page == 1 && oneKind)) << plan;
          planned += ByKinds(plan);
          if (ByKinds(plan)) EXPECT_EQ(rests, list.from.find("clsnewstab") != std::string::npos) << plan;
          if (list.copies)
            ASSERT_EQ(Ids(Rows(h, plan)), Ids(Rows(h, nested))) << jet << "\n" << plan;
          else
            ASSERT_EQ(Rows(h, plan), Rows(h, nested)) << jet << "\n" << plan;
        }
  EXPECT_GT(planned, 400);
}

// Through the store: the plan is made again when the keyword comes to stand in a second
// category, and the page is then the nested select's again.
TEST(StoreKeywordPages, AKeywordListedTwiceLaterKeepsTheNestedSelect) {
  TempProgramFolder folder;
  Connection db(folder.DbPath());
  sqlite3* h = db.Handle();
  FillItems(h);
  const std::string jet = LaterPage("id,dtime,cls", "from clsnewstab where newstype in ('论坛','博客','rss') and keyword='苹果'", 7, 14);
  const std::string nested = TranslateJet(jet).sql;
  // The ids (the copies of an item in two categories tie in the order, so only their
  // ids are certain).
  auto stored = [&] {
    std::vector<std::string> ids;
    for (Recordset rs = db.Open(Utf8ToGbk(jet)); !rs.Eof(); rs.Next()) ids.push_back(rs["id"].AsString());
    return ids;
  };
  auto raw = [&] { return Ids(Rows(h, nested)); };
  ASSERT_TRUE(ByKinds(fulltext::PlanQuery(h, nested)));
  const auto before = stored();
  ASSERT_EQ(before.size(), 7u);
  EXPECT_EQ(before, raw());
  Exec(h, "insert into keystrings(keyword,clsid,isvalid) values('苹果',2,1)");
  EXPECT_FALSE(ByKinds(fulltext::PlanQuery(h, nested)));
  const auto after = stored();
  EXPECT_EQ(after, raw());
  EXPECT_NE(after, before);
}

}  // namespace
