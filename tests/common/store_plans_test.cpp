// The plans SQLite picks for the hot queries (the new-item count, the overview,
// category and keyword pages, the forum-style list, admission's recent titles) in
// every state the planner's statistics can be in: none for the items, the shipped
// ones, those of a full ANALYZE of a million-item file and those of a sampled one.
// The planner decides by the statistics alone, so a small file with the statistics
// of a big one shows the big file's plans. Each plan must reach the items through
// an index that bounds the work: by keyword, the unseen items only, or time order
// that stops after one page (no sort of everything it walked).
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/jet_sql.h"
#include "common/store/upgrade_schema.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Rows of sqlite_stat1 as ANALYZE wrote them on the 1,000,000-item benchmark file
// (20 categories of 10 keywords, 1% unseen), in full and sampled (analysis_limit=400).
const char* const kAnalysed[][3] = {
    {"newstab", "newstab_kwtype", "1000000 5000 1000 1"},
    {"newstab", "newstab_time", "1000000 2 1 1"},
    {"newstab", "newstab_new", "9952 9952 1 1 1"},
    {"newstab", "newstab_title", "1000000 1"},
    {"newstab", "newstab_bt", "1000000 1"},
    {"newstab", "surl1", "1000000 1"},
    {"blogstab", "blogstab_new", "79 79 1 1"},
    {"blogstab", "blogstab_title", "10000 1"},
    {"blogstab", "blogstaburl", "10000 1"},
    {"keystrings", "keystrings_kwcls", "200 1 1"},
    {"keystrings", "keystrings_clsid", "200 10"},
};
const char* const kSampled[][3] = {
    {"newstab", "newstab_kwtype", "479408 401 401 1"},
    {"newstab", "newstab_time", "498036 2 1 1"},
    {"newstab", "newstab_new", "6232 401 1 1 1"},
    {"newstab", "newstab_title", "748836 1"},
    {"newstab", "newstab_bt", "787248 1"},
    {"newstab", "surl1", "453050 1"},
};

class StorePlans : public ::testing::Test {
 protected:
  void Run(const std::string& utf8) { db->Execute(Utf8ToGbk(utf8)); }
  template <size_t N>
  void Write(const char* const (&rows)[N][3]) {
    for (const auto& r : rows) {
      Run("delete from sqlite_stat1 where idx=" + Q(r[1]));
      Run("insert into sqlite_stat1(tbl,idx,stat) values(" + Q(r[0]) + "," + Q(r[1]) + "," + Q(r[2]) + ")");
    }
  }
  // Reopens the file so that the planner reads the statistics written.
  void Reopen() {
    db.reset();
    db = std::make_unique<Connection>(folder.DbPath());
  }

  // The plan's lines, as EXPLAIN QUERY PLAN words them.
  std::vector<std::string> Plan(const std::string& jetUtf8) {
    const std::string sql = "EXPLAIN QUERY PLAN " + TranslateJet(jetUtf8).sql;
    std::vector<std::string> lines;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db->Handle(), sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    while (st && sqlite3_step(st) == SQLITE_ROW) lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    return lines;
  }

  TempProgramFolder folder;
  std::unique_ptr<Connection> db = std::make_unique<Connection>(folder.DbPath());
};

bool Has(const std::string& line, const char* part) { return line.find(part) != std::string::npos; }

// Why a plan would read an unbounded part of the items, or "" when it does not.
std::string Unbounded(const std::vector<std::string>& plan) {
  bool sorts = false;
  for (const auto& line : plan) sorts = sorts || Has(line, "TEMP B-TREE");
  for (const auto& line : plan) {
    if (!Has(line, "newstab")) continue;
    if (Has(line, "INDEX newstab_new ")) continue;
    if (Has(line, "SEARCH newstab USING") && Has(line, "INDEX newstab_kwtype (keyword=?")) continue;
    if (Has(line, "SCAN newstab USING") && Has(line, "INDEX newstab_time") && !sorts) continue;
    return line + (sorts ? " (then sorted)" : "");
  }
  return "";
}

TEST_F(StorePlans, HotQueriesReadABoundedPartOfTheItemsWhateverTheStatistics) {
  const std::string L = "keyword,userdefine,title,bt,id,dtime,nrzy,url,source,nr,zt,clsid,newstype";
  const std::string T = "'新闻','论坛','贴吧','博客','微信'";
  const std::string TW = "'新闻','论坛','贴吧','微博','博客','微信'";
  const std::string K = "'关键词3_4'";
  const std::string hot[] = {
      // The new-item count, the pop-up list, the clear command.
      "select count(1) from clsnewstab where zt=0  and newstype in (" + TW + ") and dtime>now-15",
      "select keyword,count(1) as num from clsnewstab where newstype<>'微博'  and newstype in (" + T +
          ") and zt=0 and dtime>now-15   group by keyword having count(1)>0",
      "select count(1) from newstab where zt=0 and dtime>now-15",
      // The overview: the two columns of a category.
      "select top 10 " + L + " from clsnewstab where newstype='新闻' and dtime>now()-15 and clsid=3     order by "
          "dtime  desc,id desc",
      "select top 10 " + L + " from clsnewstab where newstype in (" + T +
          ") and newstype<>'新闻'  and dtime>now()-15  and clsid=3   order by dtime  desc,id desc",
      // A keyword page and a grouped category page's web column.
      "select count(1) as tot from clsnewstab where newstype='新闻' and dtime>now()-15 and keyword=" + K,
      "select count(1) as tot from newstab where newstype<>'微博' and keyword=" + K,
      "select top 200 " + L + " from clsnewstab where newstype='新闻' and dtime>now()-15 and keyword=" + K +
          " order by dtime  desc",
      "select top 10 " + L + " from clsnewstab where newstype in (" + T +
          ") and  newstype<>'新闻' and newstype<>'微博'  and dtime>now()-15 and keyword=" + K +
          "   order by dtime  desc,id desc",
      // The forum-style overview.
      "select count(1) as tot from clsnewstab where  newstype<>'微博'  and newstype in (" + T + ")  ",
      "select top 200 " + L + "   from clsnewstab where  newstype<>'微博'  and newstype in (" + T +
          ")      order by dtime  desc ",
      // Admission's recent titles of a keyword.
      "select top 5000 id,keyid,keyword,title,dtime,nrzy,url,source,cjdate,nr,zt,newstype,userdefine,bt   from "
      "newstab where newstype='新闻' and keyword=" + K + " order by dtime desc",
  };
  struct State {
    const char* name;
    std::function<void()> make;
  };
  const State states[] = {
      {"no statistics for the items", [&] { Run("delete from sqlite_stat1 where tbl='newstab'"); }},
      {"shipped statistics, as the upgrade writes them back", [&] { ASSERT_TRUE(UpgradeSchema(*db, {})); }},
      {"statistics of a full ANALYZE", [&] { Write(kAnalysed); }},
      {"statistics of a sampled ANALYZE", [&] { Write(kSampled); }},
  };
  for (const auto& state : states) {
    state.make();
    Reopen();
    for (const auto& jet : hot) EXPECT_EQ(Unbounded(Plan(jet)), "") << state.name << ": " << jet;
  }
}

}  // namespace
