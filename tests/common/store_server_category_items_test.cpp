// The newest items of a category on a server (an overview's blocks, a mixed category's
// first page): found on the time index first, then read by their ids; every column of
// every row, in order, as the statement written gives them, for categories whose
// keywords are listed twice, in two categories, in another case or in a category
// that is gone, for tied times, items without a time or a keyword, and every filter
// the search panel adds.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/store/fulltext_plan.h"
#include "common/store/jet_sql.h"
#include "common/store/postgres/pg_newest_ids_join.h"
#include "common/store/upgrade_schema.h"
#include "tests/support/pg_cluster.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class ServerText {
 public:
  explicit ServerText(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str()), PQfinish) {
    PQsetClientEncoding(conn_.get(), "UTF8");
  }
  bool Ok() const { return PQstatus(conn_.get()) == CONNECTION_OK; }
  // Every row, every column as text (NULL as "<null>"); $1 is the programs' clock.
  Rows Run(const std::string& sql, const std::string& now = "2026-12-01 12:00:00") {
    const char* params[] = {now.c_str()};
    const int count = sql.find("$1") == std::string::npos ? 0 : 1;
    std::unique_ptr<PGresult, void (*)(PGresult*)> res(
        PQexecParams(conn_.get(), sql.c_str(), count, nullptr, params, nullptr, nullptr, 0), PQclear);
    const ExecStatusType status = PQresultStatus(res.get());
    EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) << PQresultErrorMessage(res.get()) << sql;
    Rows rows(PQntuples(res.get()));
    for (int r = 0; r < PQntuples(res.get()); ++r)
      for (int c = 0; c < PQnfields(res.get()); ++c)
        rows[r].emplace_back(PQgetisnull(res.get(), r, c) ? "<null>" : PQgetvalue(res.get(), r, c));
    return rows;
  }

 private:
  std::unique_ptr<PGconn, void (*)(PGconn*)> conn_;
};

// The server's text of a statement (UTF-8 in, UTF-8 out, as the store hands it over).
std::string Translated(const std::string& jetUtf8) { return TranslateJet(jetUtf8, {}, JetTarget::Postgres).sql; }

class StoreServerCategoryItems : public ::testing::Test {
 protected:
  void SetUp() override {
    PgCluster* cluster = PgCluster::Get();
    if (!cluster) GTEST_SKIP() << PgCluster::SkipReason();
    conninfo = cluster->NewShippedDatabase();
    store = std::make_unique<Connection>(StoreLocation{"", conninfo});
    ASSERT_TRUE(UpgradeSchema(*store, {}));
    server = std::make_unique<ServerText>(conninfo);
    ASSERT_TRUE(server->Ok());
    SetFixedNow(DateTime::FromParts(2026, 12, 1, 12, 0, 0));  // the clock of ServerText::Run
    Fill();
  }
  void TearDown() override { ClearFixedNow(); }

  // Categories 1 to 3 (and keystrings of a category 9 that clstab lacks): keyword "k1"
  // in 1 and 2, "k2" twice in 1, "K3" in 2 where the items say "k3", "k4" in 3 and
  // in 9, "k5" nowhere. Items of every kind, some at the same second, some without a
  // time or a keyword, over 40 days before the clock.
  void Fill() {
    server->Run("delete from keystrings");
    server->Run("delete from clstab");
    server->Run("insert into clstab(clsid,cls,iord) values (1,'分类一',1),(2,'分类二',2),(3,'分类三',3)");
    server->Run(
        "insert into keystrings(keyword,clsid,isvalid,source) values ('k1',1,1,''),('k1',2,1,''),('k2',1,1,''),"
        "('k2',1,1,''),('K3',2,1,''),('k4',3,1,''),('k4',9,1,'')");
    server->Run(
        "insert into newstab(keyword,title,bt,nrzy,url,source,dtime,newstype,zt,userdefine,nr) "
        "select case when i % 37 = 0 then NULL else 'k' || (1 + i % 5) end, "
        "case when i % 3 = 0 then '<em>市场</em>消息' || i else '标题' || i end, "
        "case when i % 3 = 0 then '市场消息' || i when i % 29 = 0 then 'Typhoon 台风' || i else '标题' || i end, "
        "'摘要' || i, 'http://x/' || i, case when i % 4 = 0 then '新浪网' else 'Reuters' end, "
        "case when i % 41 = 0 then NULL else timestamp '2026-12-01 12:00:00' - ((i * 7919) % 3456000) * "
        "interval '1 second' + case when i % 11 = 0 then interval '0' else interval '0' end end, "
        "(array['新闻','博客','论坛','贴吧','微博','微信','新闻'])[1 + i % 7], i % 2, (i % 5 = 0)::int, 'nr' "
        "from generate_series(1, 3000) as i");
    // Items at the same second as another of their keyword and kind.
    server->Run("update newstab set dtime = (select dtime from newstab n where n.id = newstab.id - 35) where id % 3 = 0");
    server->Run("analyze");
  }

  std::string conninfo;
  std::unique_ptr<Connection> store;
  std::unique_ptr<ServerText> server;
};

const char* const kColumns = "keyword,userdefine,title,bt,id,dtime,nrzy,url,source,nr,zt,clsid,newstype";

// The filters of the search panel (dates, words, new items, source, kind of source, keyword).
const char* const kFilters[] = {
    "",
    " and dtime>=#2026-11-20# and dtime<#2026-12-02#  and  ( instr(1,LCase(bt),LCase('市场'),0)<>0 or "
    "instr(1,LCase(title),LCase('市场'),0)<>0)",
    " and dtime>=#2000-01-01# and dtime<#2026-12-02#  and  ( instr(1,LCase(bt),LCase('typhoon'),0)<>0 or "
    "instr(1,LCase(title),LCase('typhoon'),0)<>0)",
    " and zt=0 ",
    " and userdefine=true ",
    " and  instr(1,LCase(source),LCase('新浪'),0)<>0 ",
    " and keyword='K1'",
    " and instr(1,LCase(title),LCase('<em>'),0)<>0 ",
};

// The overview's two columns and a mixed category's first page, for category `c`.
std::vector<std::string> Statements(int c, int top, const std::string& filter) {
  const std::string C = std::to_string(c), N = std::to_string(top), L = kColumns;
  return {
      "select top " + N + " " + L + " from clsnewstab where newstype='新闻' and dtime>now()-15 and clsid=" + C + filter +
          "     order by dtime  desc,id desc",
      "select top " + N + " " + L + " from clsnewstab where newstype in ('新闻','论坛','贴吧','博客') and " +
          "newstype<>'新闻'  and dtime>now()-15" + filter + "  and clsid=" + C + "   order by dtime  desc,id desc",
      "select top " + N + " " + L + " from clsnewstab where newstype in ('新闻','论坛','贴吧','博客') and " +
          "newstype<>'新闻'  and dtime>now()-40" + filter + "  and clsid=" + C + "       order by dtime  desc,id desc",
      // no bound on the time (items without one come last), a kind listed twice
      "select top " + N + " " + L + " from clsnewstab where newstype in ('论坛','新闻','论坛') and clsid=" + C + filter +
          " order by dtime desc,id desc",
  };
}

TEST_F(StoreServerCategoryItems, TheNewestItemsAreThoseOfTheStatement) {
  int planned = 0, nonEmpty = 0, mergedWalks = 0;
  for (const char* filter : kFilters)
    for (int c : {1, 2, 3, 9})
      for (int top : {1, 4, 10, 200})
        for (const auto& jet : Statements(c, top, filter)) {
          const std::string sql = Translated(jet);
          const std::string plan = fulltext::PlanServerNewestOfCategory(sql);
          ASSERT_FALSE(plan.empty()) << sql;
          ++planned;
          const Rows expected = server->Run(sql);
          nonEmpty += !expected.empty();
          EXPECT_EQ(server->Run(plan), expected) << jet << "\n" << plan;
          // the ids joined to the statement, as the store sends it
          const std::string joined = pgplan::JoinNewestIds(plan);
          ASSERT_NE(joined.find("id IN (SELECT walk.id FROM newstab AS walk WHERE "), std::string::npos) << joined;
          EXPECT_EQ(server->Run(joined), expected) << jet << "\n" << joined;
          // merged from the walks per keyword and kind the server lists
          const std::string select = fulltext::ServerCategoryWalks(sql);
          if (top < 50) {
            EXPECT_EQ(select, "") << sql;
            continue;
          }
          ASSERT_FALSE(select.empty()) << sql;
          std::vector<fulltext::KeywordWalk> walks;
          for (const auto& row : server->Run(select)) walks.push_back({row[0], row[1]});
          const std::string merged = fulltext::PlanServerNewestOfCategoryByKeyword(sql, walks);
          if (walks.empty()) {
            EXPECT_EQ(merged, "") << sql;
            EXPECT_TRUE(expected.empty()) << sql;
            continue;
          }
          ++mergedWalks;
          EXPECT_EQ(server->Run(pgplan::JoinNewestIds(merged)), expected) << jet << "\n" << merged;
        }
  EXPECT_EQ(planned, 8 * 4 * 4 * 4);
  EXPECT_EQ(mergedWalks, planned / 4);  // of 200 items; category 9, which clstab lacks, still has its keyword
  EXPECT_GT(nonEmpty, 350);
}

// The walks a category's statement is merged from: each keyword and kind once as the
// server tells texts apart, only kinds the statement lets through.
TEST_F(StoreServerCategoryItems, EachKeywordAndKindIsWalkedOnce) {
  const auto walks = [&](int c, int statement) {
    Rows rows = server->Run(fulltext::ServerCategoryWalks(Translated(Statements(c, 200, "")[statement])));
    for (auto& row : rows) row[0] = row[0] == "'K3'" ? "'k3'" : row[0];  // either case is the keyword
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  EXPECT_EQ(walks(1, 0), (Rows{{"'k1'", "'新闻'"}, {"'k2'", "'新闻'"}}));
  EXPECT_EQ(walks(2, 1), (Rows{{"'k1'", "'博客'"}, {"'k1'", "'论坛'"}, {"'k1'", "'贴吧'"},
                              {"'k3'", "'博客'"}, {"'k3'", "'论坛'"}, {"'k3'", "'贴吧'"}}));
  EXPECT_EQ(walks(3, 3), (Rows{{"'k4'", "'新闻'"}, {"'k4'", "'论坛'"}}));
}

// Through the store: the same rows, with and without the time index carrying the id,
// and for each clock when one plan serves the runs at every clock.
TEST_F(StoreServerCategoryItems, TheStoreReadsThemSo) {
  const std::pair<DateTime, std::string> clocks[] = {
      {DateTime::FromParts(2026, 12, 1, 12, 0, 0), "2026-12-01 12:00:00"},
      {DateTime::FromParts(2026, 11, 20, 8, 30, 0), "2026-11-20 08:30:00"},
      {DateTime::FromParts(2026, 12, 1, 12, 0, 0), "2026-12-01 12:00:00"},
  };
  for (const auto& [clock, text] : clocks) {
    SetFixedNow(clock);
    for (const char* filter : kFilters)
      for (int column : {0, 1}) {
        const std::string jet = Statements(1, 200, filter)[column];
        const Rows expected = server->Run(Translated(jet), text);
        Recordset rs = store->Open(Utf8ToGbk(jet));
        EXPECT_EQ(static_cast<size_t>(rs.RecordCount()), expected.size()) << jet << " at " << text;
        for (size_t r = 0; !rs.Eof() && r < expected.size(); rs.Next(), ++r)
          EXPECT_EQ(std::to_string(rs["id"].AsInt64()), expected[r][4]) << jet << " at " << text;
      }
  }
  // Another member gives the category a keyword, then takes one away: the same
  // statements, as this store ran them before, follow.
  for (const char* edit : {"insert into keystrings(keyword,clsid,isvalid,source) values ('K5',1,1,'')",
                           "delete from keystrings where keyword='k1'"}) {
    server->Run(edit);
    for (const char* filter : kFilters)
      for (int column : {0, 1}) {
        const std::string jet = Statements(1, 200, filter)[column];
        const Rows expected = server->Run(Translated(jet), "2026-12-01 12:00:00");
        Recordset rs = store->Open(Utf8ToGbk(jet));
        EXPECT_EQ(static_cast<size_t>(rs.RecordCount()), expected.size()) << jet << " after " << edit;
        for (size_t r = 0; !rs.Eof() && r < expected.size(); rs.Next(), ++r)
          EXPECT_EQ(std::to_string(rs["id"].AsInt64()), expected[r][4]) << jet << " after " << edit;
      }
  }
}

// Statements of another shape are left as they are.
TEST_F(StoreServerCategoryItems, OtherShapesStayAsTheyAre) {
  const std::string L = kColumns;
  const char* const others[] = {
      "select top 10 {L} from clsnewstab where newstype='新闻' and dtime>now()-15 and cls='分类一' order by dtime desc,id desc",
      "select top 10 {L} from clsnewstab where newstype='新闻' and dtime>now()-15 and keyword='k1' order by dtime desc,id desc",
      "select top 10 {L} from clsnewstab where newstype='新闻' and clsid=1 order by dtime,id",
      "select top 10 {L} from clsnewstab where newstype='新闻' or clsid=1 order by dtime desc,id desc",
      "select top 10 {L} from clsnewstab where clsid=1 and instr(1,LCase(keyword),'k',0)<>0 order by dtime desc,id desc",
      "select {L} from clsnewstab where clsid=1 order by dtime desc,id desc",
      "select top 10 {L} from clsnewstab where newstype='新闻' and clsid=1 order by dtime desc",
      "select top 10 {L} from clsnewstab where clsid=1 and clsid=2 order by dtime desc,id desc",
  };
  for (std::string jet : others) {
    jet.replace(jet.find("{L}"), 3, L);
    EXPECT_EQ(fulltext::PlanServerNewestOfCategory(Translated(jet)), "") << jet;
  }
}

}  // namespace
