// The kept counts of common terms on a server: a count of a kept term over a date
// window, read from the counts per day and the items of the days the window cuts,
// equals the statement as written, through inserts, changes of text, kind, keyword and
// date, deletes, folds, writers working at once while a term is added, and counts kept
// per keyword by an earlier form.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/fulltext_plan.h"
#include "common/store/jet_sql.h"
#include "common/store/postgres/pg_term_counts.h"
#include "common/store/upgrade_schema.h"
#include "tests/support/pg_cluster.h"

namespace {

class Server : public fulltext::ServerWords {
 public:
  explicit Server(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str()), PQfinish) {
    PQsetClientEncoding(conn_.get(), "UTF8");
  }
  bool Ok() const { return PQstatus(conn_.get()) == CONNECTION_OK; }
  std::vector<std::string> Column(const std::string& sql) {
    std::unique_ptr<PGresult, void (*)(PGresult*)> res(PQexec(conn_.get(), sql.c_str()), PQclear);
    const ExecStatusType status = PQresultStatus(res.get());
    EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) << PQresultErrorMessage(res.get()) << sql;
    std::vector<std::string> column;
    for (int r = 0; r < PQntuples(res.get()); ++r) column.emplace_back(PQgetvalue(res.get(), r, 0));
    return column;
  }
  std::optional<std::vector<std::string>> FirstRow(const std::string& sql) override {
    std::unique_ptr<PGresult, void (*)(PGresult*)> res(PQexec(conn_.get(), sql.c_str()), PQclear);
    if (PQresultStatus(res.get()) != PGRES_TUPLES_OK || PQntuples(res.get()) < 1) return std::nullopt;
    std::vector<std::string> row;
    for (int c = 0; c < PQnfields(res.get()); ++c) row.emplace_back(PQgetvalue(res.get(), 0, c));
    return row;
  }
  bool HasIndex(const std::string& table) override { return table == "newstab" || table == "blogstab"; }

 private:
  std::unique_ptr<PGconn, void (*)(PGconn*)> conn_;
};

// Items over 30 days: 股市 in the titles of some, in the summaries of others (the title
// search does not read them), 市 in most; a Latin text around it in another case;
// NULL columns; keywords k1 (two categories, also written K1), k3 (none), k2 and k4 to
// k12 (one each), none at all; one item in 97 without a date, one in 89 at 23:59:59.
const char* const kItems =
    "insert into newstab(keyword,bt,title,nrzy,dtime,newstype,zt) select "
    "case when i % 53 = 0 then null when i % 41 = 0 then 'K1' else 'k' || (1 + i % 12) end, "
    "case when i % 10 = 0 then '今日股市行情' when i % 7 = 0 then '股' when i % 37 = 0 then null "
    "else 'ABC天气新闻' end, "
    "case when i % 13 = 0 then '<em>股市</em>' when i % 11 = 0 then null else '标题新市' end, "
    "case when i % 16 = 1 then '说到股市' when i % 5 = 0 then null else '市' end, "
    "case when i % 97 = 0 then null when i % 89 = 0 then timestamp '2026-11-02 23:59:59' + (i % 30) * interval "
    "'1 day' else timestamp '2026-11-02' + (i % 30) * interval '1 day' + (i % 86400) * interval '1 second' end, "
    "(array['新闻','微博','博客','论坛','新闻'])[1 + (i / 3) % 5], 0 from generate_series(FIRST, LAST) as i";

std::string Items(int first, int last) {
  std::string sql = kItems;
  sql.replace(sql.find("FIRST"), 5, std::to_string(first));
  sql.replace(sql.find("LAST"), 4, std::to_string(last));
  return sql;
}

class StoreServerTermCounts : public ::testing::Test {
 protected:
  void SetUp() override {
    PgCluster* cluster = PgCluster::Get();
    if (!cluster) GTEST_SKIP() << PgCluster::SkipReason();
    conninfo = cluster->NewShippedDatabase();
    store = std::make_unique<Connection>(StoreLocation{"", conninfo});
    ASSERT_TRUE(UpgradeSchema(*store, {}));
    server = std::make_unique<Server>(conninfo);
    ASSERT_TRUE(server->Ok());
    clsids = server->Column("insert into clstab(cls) values('甲类'),('乙类') returning clsid");
    ASSERT_EQ(clsids.size(), 2u);
    server->Column("insert into keystrings(keyword,clsid,isvalid) values('k1'," + clsids[0] + ",1),('k1'," +
                   clsids[1] + ",1)");
    for (int k : {2, 4, 5, 6, 7, 8, 9, 10, 11, 12})
      server->Column("insert into keystrings(keyword,clsid,isvalid) values('k" + std::to_string(k) + "'," +
                     clsids[k % 2] + ",1)");
  }

  struct Case {
    std::string jet;
    bool kept;  // read from the kept counts
  };

  // The search panel's counts (news titles, microblog texts) and their neighbours.
  std::vector<Case> Cases() const {
    const std::string kinds = "newstype<>'微博'  and newstype in ('新闻','论坛','博客') ";
    const auto titles = [](const std::string& w) {
      return " ( instr(1,LCase(bt),LCase('" + w + "'),0)<>0 or instr(1,LCase(title),LCase('" + w + "'),0)<>0)";
    };
    const auto texts = [](const std::string& w) {
      return " ( instr(1,LCase(bt),LCase('" + w + "'),0)<>0 or instr(1,LCase(nrzy),LCase('" + w + "'),0)<>0)";
    };
    const std::string whole = " and dtime>=#2000-01-01# and dtime<#2027-01-01# and ";
    const std::string window = " and dtime>=#2026-11-20 12:00:00# and dtime<=#2026-11-22 23:59:59# and ";
    const std::string cls = "select count(1) as tot from clsnewstab where ";
    const std::string items = "select count(1) as tot from newstab where ";
    return {
        {cls + kinds + whole + titles("股市"), true},
        {cls + kinds + window + titles("股市"), true},
        {cls + kinds + window + titles("市"), true},
        {cls + "newstype='微博'" + whole + texts("股市"), true},
        {cls + "newstype='微博'" + window + texts("市"), true},
        {cls + "clsid=" + clsids[1] + window + titles("股市"), false},  // a category's items: by their keywords
        {items + kinds + " and keyword='k1'" + window + titles("股市"), false},
        {items + "dtime>#2026-11-25 08:00:00#  and " + texts("股市"), true},
        {items + "dtime<#2026-11-10 06:00:00#  and " + titles("市"), true},
        {cls + kinds + " and dtime>=#2026-11-21 01:00:00# and dtime<#2026-11-21 20:00:00# and " + titles("股市"), true},
        // Whole days, as the search panel writes them, and a day's start on either side.
        {cls + kinds + " and dtime>=#2026-11-20# and dtime<#2026-11-23# and " + titles("股市"), true},
        {cls + "newstype='微博' and dtime>#2026-11-20# and dtime<=#2026-11-23# and " + texts("市"), true},
        {items + kinds + whole + titles("天气"), false},           // not kept
        {items + kinds + whole + titles("股市") + " and zt=0", false},  // not a count row's column
        {items + kinds + whole + titles("股市") + " and " + titles("市"), false},
        {items + kinds + " and " + titles("股市"), false},  // no date bound
    };
  }

  void Compare(const char* when) {
    for (const auto& c : Cases()) {
      const std::string scan = TranslateJet(c.jet, {}, JetTarget::Postgres).sql;
      Server fresh(conninfo);
      const std::string planned = fulltext::PlanServerWords(scan, fresh);
      EXPECT_EQ(planned.find("termcounts") != std::string::npos, c.kept) << when << ": " << planned;
      const auto expected = server->Column(scan);
      ASSERT_EQ(expected.size(), 1u) << scan;
      EXPECT_EQ(server->Column(planned), expected) << when << ": " << c.jet << "\n" << planned;
      const Value counted = store->Scalar(Utf8ToGbk(c.jet));
      ASSERT_TRUE(counted.isInteger()) << c.jet;
      EXPECT_EQ(std::to_string(std::get<std::int64_t>(counted.raw())), expected[0]) << when << ": " << c.jet;
    }
  }

  std::string conninfo;
  std::unique_ptr<Connection> store;
  std::unique_ptr<Server> server;
  std::vector<std::string> clsids;
};

TEST_F(StoreServerTermCounts, CountsOfKeptTermsAreThoseOfTheStatement) {
  server->Column(Items(0, 5999));
  // Only Chinese characters are kept; a term kept already is not added again. A term
  // listed is built by the collectors' upkeep.
  EXPECT_EQ(KeepServerTerms(*store, {"股市", "Ab", "股市"}), 1);
  EXPECT_EQ(KeepServerTerms(*store, {"股市"}), 0);
  EXPECT_EQ(ListServerTerms(*store, {"市"}), 1);
  EXPECT_EQ(UpkeepServerTermCounts(*store), 1);
  Compare("built");
  server->Column(Items(6000, 6999));
  server->Column("update newstab set bt='股市', title='' where id % 29 = 0");
  server->Column("update newstab set bt=null, title='<em>股市</em>', nrzy=null where id % 31 = 0");
  server->Column("update newstab set nrzy='股市' where id % 33 = 0");
  server->Column("update newstab set nrzy='' where id % 35 = 0");
  server->Column("update newstab set newstype='微博' where id % 43 = 0");
  server->Column("update newstab set keyword='K2', dtime=dtime - interval '2 days' where id % 19 = 0");
  server->Column("update newstab set dtime=null where id % 47 = 0");
  server->Column("update newstab set dtime=timestamp '2026-11-21 03:00:00' where dtime is null and id % 2 = 0");
  server->Column("update newstab set dtime=date_trunc('day', dtime) where id % 17 = 0");
  server->Column("update newstab set zt=1 where id % 3 = 0");
  server->Column("delete from newstab where id % 23 = 0");
  Compare("changed");
  EXPECT_NE(server->Column("select count(1) from newstab_termcounts where folded=0")[0], "0");
  EXPECT_GT(std::atoi(server->Column("select newsdesk_fold_termcounts()")[0].c_str()), 0);
  EXPECT_EQ(server->Column("select count(1) from newstab_termcounts where folded=0")[0], "0");
  Compare("folded");
  {
    // A keyword put in a second category after a count was written: the count is the
    // statement's all the same.
    const std::string scan = TranslateJet(Cases()[0].jet, {}, JetTarget::Postgres).sql;
    Server fresh(conninfo);
    const std::string planned = fulltext::PlanServerWords(scan, fresh);
    ASSERT_NE(planned.find("termcounts"), std::string::npos) << planned;
    server->Column("insert into keystrings(keyword,clsid,isvalid) values('k2'," + clsids[1] + ",1)");
    EXPECT_EQ(server->Column(planned), server->Column(scan)) << planned;
    server->Column("delete from keystrings where keyword='k2' and clsid=" + clsids[1]);
  }
  server->Column("update newstab set title='市' where id % 9 = 0");
  server->Column("truncate newstab cascade");
  server->Column(Items(7000, 7999));
  Compare("emptied and filled again");
}

// Two collectors insert, a member edits and deletes, the counts are folded, and a
// term is added meanwhile: every count is the statement's afterwards.
TEST_F(StoreServerTermCounts, WritersAtOnceWhileATermIsAdded) {
  server->Column(Items(0, 2999));
  ASSERT_EQ(KeepServerTerms(*store, {"股市"}), 1);
  std::atomic<bool> failed{false};
  const auto writer = [&](int first) {
    try {
      Server own(conninfo);
      for (int i = first; i < first + 300; ++i) own.Column(Items(i, i));  // an item a statement, as a collector writes
    } catch (...) {
      failed = true;
    }
  };
  const auto editor = [&] {
    try {
      Server own(conninfo);
      for (int k = 0; k < 20; ++k) {
        own.Column("update newstab set bt='市场股市' where id % 50 = " + std::to_string(k));
        own.Column("delete from newstab where id % 101 = " + std::to_string(k));
      }
    } catch (...) {
      failed = true;
    }
  };
  std::thread a(writer, 10000), b(writer, 20000), c(editor);
  const auto keep = [&] {
    try {
      Connection own(StoreLocation{"", conninfo});
      KeepServerTerms(own, {"市"});
      own.Scalar("select newsdesk_fold_termcounts()");
    } catch (...) {
      failed = true;
    }
  };
  std::thread d(keep);
  a.join(), b.join(), c.join(), d.join();
  ASSERT_FALSE(failed);
  EXPECT_EQ(server->Column("select count(1) from newstab_keptwords")[0], "2");
  Compare("after the writers");
}

// A server whose counts were kept per keyword too: the upgrade drops them, and the
// upkeep counts the terms again, exactly.
TEST_F(StoreServerTermCounts, CountsKeptPerKeywordAreCountedAgain) {
  server->Column(Items(0, 2999));
  ASSERT_EQ(KeepServerTerms(*store, {"股市", "市"}), 2);
  server->Column("drop table newstab_termcounts");
  server->Column("create table newstab_termcounts(term citext, keyword citext, newstype citext, itemday timestamp, "
                 "titles int, texts int, folded int)");
  server->Column("insert into newstab_termcounts values('股市','k1','新闻','2026-11-21',500,500,1)");
  server->Column("create view clsnewstab_termcounts as select keystrings.keyword, clstab.clsid, "
                 "newstab_termcounts.term from (keystrings inner join clstab on keystrings.clsid = clstab.clsid) "
                 "inner join newstab_termcounts on keystrings.keyword = newstab_termcounts.keyword");
  UpgradeServerTermCounts(*store);
  EXPECT_EQ(server->Column("select count(1) from newstab_keptwords where ready=0")[0], "2");
  EXPECT_EQ(server->Column("select count(1) from information_schema.columns where table_name="
                           "'newstab_termcounts' and column_name='keyword'")[0],
            "0");
  EXPECT_EQ(server->Column("select to_regclass('clsnewstab_termcounts') is null")[0], "t");
  server->Column(Items(3000, 3999));  // the items written meanwhile
  EXPECT_EQ(UpkeepServerTermCounts(*store), 1);
  EXPECT_EQ(UpkeepServerTermCounts(*store), 1);
  Compare("upgraded");
  UpgradeServerTermCounts(*store);  // the new form is left as it is
  EXPECT_EQ(server->Column("select count(1) from newstab_keptwords where ready=1")[0], "2");
}

}  // namespace
