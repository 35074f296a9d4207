// The index of the items' terms on a server: its functions cut text into the terms of
// the file's tokenizer, and a search through the index gives exactly the rows of the
// scan, for real Chinese text and words of every shape; the plan follows the word's
// frequency; the schema upgrade builds the index once, beside the writers, and
// repairs a build that broke off.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/core/gbk.h"
#include "common/store/cjk_tokenizer.h"
#include "common/store/connection.h"
#include "common/store/fulltext_plan.h"
#include "common/store/jet_sql.h"
#include "common/store/postgres/pg_index_build.h"
#include "common/store/upgrade_schema.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/real_fixtures.h"
#include "tests/support/search_words.h"

namespace {

// The server's own text, run by a plain libpq connection beside the store.
class Server : public fulltext::ServerWords {
 public:
  explicit Server(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str()), PQfinish) {
    PQsetClientEncoding(conn_.get(), "UTF8");
  }
  bool Ok() const { return PQstatus(conn_.get()) == CONNECTION_OK; }

  // Every row's columns (NULL as "").
  std::vector<std::vector<std::string>> Rows(const std::string& sql, const std::vector<std::string>& params = {}) {
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    std::unique_ptr<PGresult, void (*)(PGresult*)> res(
        PQexecParams(conn_.get(), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                     nullptr, 0),
        PQclear);
    const ExecStatusType status = PQresultStatus(res.get());
    EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        << PQresultErrorMessage(res.get()) << sql;
    std::vector<std::vector<std::string>> rows(PQntuples(res.get()));
    for (int r = 0; r < PQntuples(res.get()); ++r)
      for (int c = 0; c < PQnfields(res.get()); ++c) rows[r].emplace_back(PQgetvalue(res.get(), r, c));
    return rows;
  }
  std::vector<std::string> Column(const std::string& sql, const std::vector<std::string>& params = {}) {
    std::vector<std::string> column;
    for (const auto& row : Rows(sql, params)) column.push_back(row.empty() ? "" : row[0]);
    return column;
  }

  std::optional<std::vector<std::string>> FirstRow(const std::string& sql) override {
    const auto rows = Rows(sql);
    if (rows.empty()) return std::nullopt;
    return rows[0];
  }
  bool HasIndex(const std::string& table) override { return table == "newstab" || table == "blogstab"; }

 private:
  std::unique_ptr<PGconn, void (*)(PGconn*)> conn_;
};

// The terms as a sorted set: the file's, and the server's of a text or of a word.
std::set<std::string> FileTerms(const std::string& text) {
  const auto terms = cjk::TermsOfText(text);
  return {terms.begin(), terms.end()};
}
std::set<std::string> Split(const std::string& text, const std::string& by) {
  std::set<std::string> parts;
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find(by, at), text.size());
    if (end > at) parts.insert(text.substr(at, end - at));
    at = end + by.size();
  }
  return parts;
}
// The file's index expression ("a" AND "b"*) in the server's words ('a' & 'b':*).
std::set<std::string> FileWordTerms(const std::string& word) {
  std::set<std::string> terms;
  for (std::string t : Split(cjk::MatchExpression(word), " AND ")) {
    for (char& c : t)
      if (c == '"') c = '\'';
    if (t.back() == '*') t.insert(t.size() - 1, ":");
    terms.insert(t);
  }
  return terms;
}

std::string Sql(const std::string& text) {
  std::string r = "'";
  for (char c : text) r += c == '\'' ? std::string("''") : std::string(1, c);
  return r + "'";
}

// The search panel's word conditions (title words in the three scopes, the source),
// on their own and in the forum-style counts and pages.
std::vector<std::string> SearchStatements(const std::string& word) {
  const std::string q = Sql(word);
  const std::string titles = " ( instr(1,LCase(bt),LCase(" + q + "),0)<>0 or instr(1,LCase(title),LCase(" + q +
                             "),0)<>0)";
  return {
      "select id from newstab where " + titles + " order by id",
      "select id from newstab where  ( instr(1,LCase(bt),LCase(" + q + "),0)<>0 or instr(1,LCase(nrzy),LCase(" + q +
          "),0)<>0) order by id",
      "select id from blogstab where 1=1  and   instr(1,LCase(title),LCase(" + q + "),0)<>0  order by id",
      "select id from newstab where dtime>=#2026-01-01# and  instr(1,LCase(source),LCase(" + q + "),0)<>0  order by id",
      "select count(1) as tot from clsnewstab where  newstype<>'微博'  and newstype in ('新闻','博客','论坛')  and "
      "dtime>=#2026-03-01 12:00:00# and dtime<#2030-01-01# and " + titles,
      "select top 200 id from clsnewstab where newstype='微博' and dtime>=#2000-01-01# and dtime<#2030-01-01# and " +
          titles + " order by dtime desc, id",
  };
}

// The lines as a server holds text: UTF-8 (the programs convert the GBK of pages at
// the store's edge; a line that is neither is left out).
std::vector<std::string> ServerLines() {
  std::vector<std::string> lines;
  for (const auto& line : TextLines()) {
    if (IsValidUtf8(line)) {
      lines.push_back(line);
    } else {
      const std::string converted = GbkToUtf8(line);
      if (IsValidUtf8(converted) && converted.find('\0') == std::string::npos) lines.push_back(converted);
    }
  }
  return lines;
}

const char* const kKinds[] = {"新闻", "微博", "新闻", "博客", "论坛", "新闻"};

class StoreServerWords : public ::testing::Test {
 protected:
  void SetUp() override {
    PgCluster* cluster = PgCluster::Get();
    if (!cluster) GTEST_SKIP() << PgCluster::SkipReason();
    conninfo = cluster->NewShippedDatabase();
    store = std::make_unique<Connection>(StoreLocation{"", conninfo});
    ASSERT_TRUE(UpgradeSchema(*store, {}));
    server = std::make_unique<Server>(conninfo);
    ASSERT_TRUE(server->Ok());
  }

  // A few thousand items of the lines, as the file's proof stores them.
  void StoreItems() {
    lines = ServerLines();
    std::mt19937 rnd(31);
    const char* sources[] = {"新浪网", "Reuters 路透", "BBC中文网", "东方财富", "it's news"};
    server->Rows("BEGIN");
    const size_t items = std::min<size_t>(3000, lines.size() + 500);
    for (size_t i = 0; i < items; ++i) {
      const std::string bt = CutChars(lines[rnd() % lines.size()], 90);
      const std::string nrzy = lines[rnd() % lines.size()];
      const std::string dtime = "2026-0" + std::to_string(1 + i % 9) + (i % 7 == 3 ? "-01 18:30:00" : "-01 00:00:00");
      server->Rows("insert into newstab(keyword,title,bt,nrzy,source,dtime,newstype,zt) values('k',$1,$2,$3,$4,$5,$6,0)",
                   {"<em>" + bt + "</em>", bt, nrzy, sources[rnd() % 5], dtime, kKinds[i % 6]});
      if (i % 3 == 0)
        server->Rows("insert into blogstab(keyid,title,source,dtime,zt) values(1,$1,$2,'2026-01-01 00:00:00',0)",
                     {bt, sources[rnd() % 5]});
    }
    server->Rows("COMMIT");
    // What the server's autovacuum does after so many new rows: the planner's
    // statistics, without which it takes a table of thousands for a few rows.
    server->Rows("analyze newstab");
    server->Rows("analyze blogstab");
  }

  // The ids (or the count) a statement gives.
  std::vector<std::string> Ids(const std::string& sql) { return server->Column(sql); }

  std::string conninfo;
  std::unique_ptr<Connection> store;
  std::unique_ptr<Server> server;
  std::vector<std::string> lines;
};

// The server's functions give the file tokenizer's terms of every line, and the
// terms the file looks for of every word.
TEST_F(StoreServerWords, TermsAreThoseOfTheFile) {
  if (RealFixturesDir().empty()) std::cout << "real fixtures absent: own text only\n";
  // Lines spread over all of them (every one takes a statement).
  const auto lines = ServerLines();
  for (size_t i = 0; i < lines.size(); i += 1 + lines.size() / 3000) {
    const auto terms =
        server->Column("select array_to_string(tsvector_to_array(newsdesk_terms($1)), chr(10))", {lines[i]});
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(Split(terms[0], "\n"), FileTerms(lines[i])) << lines[i];
  }
  for (const auto& word : SearchWords(ServerLines())) {
    // The word as a search lowers it: only ASCII letters differ from the file's word.
    const auto query = server->Column("select coalesce(newsdesk_word_terms(lower($1 collate \"C\"))::text, '')", {word});
    ASSERT_EQ(query.size(), 1u);
    EXPECT_EQ(Split(query[0], " & "), FileWordTerms(word)) << word;
  }
}

// The proof that the index serves the searches: for every word and scope, the rows
// found with the index's candidates are the rows of the scan, before and after the
// items change.
TEST_F(StoreServerWords, IndexGivesTheRowsOfTheScan) {
  StoreItems();
  int served = 0, found = 0, many = 0;
  const auto compare = [&](const std::vector<std::string>& words) {
    for (const auto& word : words)
      for (const auto& jet : SearchStatements(word)) {
        const std::string scan = TranslateJet(jet, {}, JetTarget::Postgres).sql;
        const std::string indexed = fulltext::PlanServerWords(scan, *server, fulltext::WordPlan::Index);
        if (!cjk::MatchExpression(word).empty()) {
          EXPECT_NE(indexed.find("@@"), std::string::npos) << indexed;
          ++served;
        }
        const auto expected = Ids(scan);
        EXPECT_EQ(Ids(indexed), expected) << word << "\n" << indexed;
        found += !expected.empty() && expected[0] != "0";
        many += expected.size() > 20 || (expected.size() == 1 && std::atoi(expected[0].c_str()) > 20);
      }
  };
  compare(SearchWords(lines));
  EXPECT_GT(served, 1000);
  EXPECT_GT(found, 400);
  EXPECT_GT(many, 50);
  // Every change of an item reaches the index with it.
  server->Rows("update newstab set bt='苹果公司 supermarket', title=title||' 新' where id % 7 = 0");
  server->Rows("update newstab set nrzy=NULL, source='路透' where id % 11 = 0");
  server->Rows("delete from newstab where id % 13 = 0");
  server->Rows("update blogstab set title='市场 market' where id % 3 = 0");
  server->Rows("analyze newstab");
  compare({"苹果", "arke", "市场", "路透", "新", "MARKET"});
  std::cout << served << " searches served by the index\n";
}

// A rare word is looked up in the index; a common one is left to the walk in time
// order when the statement stops after a page. Through the store, either way, the
// rows of the scan.
TEST_F(StoreServerWords, RareWordsByTheIndexCommonWordsByTheWalk) {
  server->Rows(
      "insert into newstab(keyword,bt,title,dtime,newstype) select 'k', '常见标题' || case when i%4000=0 then "
      "' 少见' else '' end, 't', timestamp '2026-11-01' + (i%30) * interval '1 day' + (i%86400) * interval '1 second', "
      "'新闻' from generate_series(0, 9999) as i");
  server->Rows("analyze newstab");
  const struct {
    const char* word;
    bool page;  // a page of 200 newest rows, or a count
    bool index;
  } cases[] = {{"少见", true, true}, {"常见", true, false}, {"少见", false, true}};
  for (const auto& c : cases) {
    const std::string where = " where (instr(1,LCase(bt),LCase('" + std::string(c.word) +
                              "'),0)<>0 or instr(1,LCase(title),LCase('" + c.word + "'),0)<>0)";
    const std::string jet = c.page ? "select top 200 id from newstab" + where + " order by dtime desc, id"
                                   : "select count(1) as tot from newstab" + where;
    const std::string scan = TranslateJet(jet, {}, JetTarget::Postgres).sql;
    const std::string planned = fulltext::PlanServerWords(scan, *server);
    EXPECT_EQ(planned.find("@@") != std::string::npos, c.index) << planned;
    std::vector<std::string> got;
    for (Recordset rs = store->Open(Utf8ToGbk(jet)); !rs.Eof(); rs.Next()) got.push_back(rs.FieldAt(0).AsString());
    EXPECT_EQ(got, Ids(scan)) << jet;
  }
}

// A count of a word held by many items, yet by a minority of them, reads the items
// the index names as candidates (over a few days together with the time index, over
// most of the archive alone) and keeps every condition: the count is the scan's for
// every window, kind and category, with candidates whose word is in another column,
// a keyword listed in two categories and one in none, items without a date, and after
// items change. A word held by most items, or one that counted items need not hold
// ("or", "not"), is left to the scan. Such a count keeps the server's parallel workers.
TEST_F(StoreServerWords, CommonWordCountsReadTheCandidatesAndGiveTheScansCount) {
  const auto clsids = server->Column("insert into clstab(cls) values('甲类'),('乙类') returning clsid");
  ASSERT_EQ(clsids.size(), 2u);
  server->Rows("insert into keystrings(keyword,clsid,isvalid) values('k1'," + clsids[0] + ",1),('k1'," + clsids[1] +
               ",1),('k2'," + clsids[0] + ",1)");
  // 12,000 items over 30 days: 股市 in a sixth of the titles (and in some summaries,
  // which the title search does not read), 新 in most; keywords k1 (two categories), k2, k3
  // (none); one item in 97 without a date, one in 89 with its date at 23:59:59.
  server->Rows(
      "insert into newstab(keyword,bt,title,nrzy,dtime,newstype,zt) select 'k' || (1 + i % 3), "
      "case when i % 10 = 0 then '今日股市行情' when i % 7 = 0 then '股' else '天气新闻' end, "
      "case when i % 13 = 0 then '<em>股市</em>' else '标题新' end, "
      "case when i % 16 = 1 then '说到股市' else '' end, "
      "case when i % 97 = 0 then null when i % 89 = 0 then timestamp '2026-11-02 23:59:59' + (i % 30) * interval "
      "'1 day' else timestamp '2026-11-02' + (i % 30) * interval '1 day' + (i % 86400) * interval '1 second' end, "
      "(array['新闻','微博','博客','论坛','新闻'])[1 + (i / 3) % 5], 0 from generate_series(0, 11999) as i");
  server->Rows("analyze newstab");
  const std::string kinds = "newstype<>'微博'  and newstype in ('新闻','论坛','博客') ";
  const std::string title = " ( instr(1,LCase(bt),LCase('股市'),0)<>0 or instr(1,LCase(title),LCase('股市'),0)<>0)";
  const std::string most = " ( instr(1,LCase(bt),LCase('新'),0)<>0 or instr(1,LCase(title),LCase('新'),0)<>0)";
  const struct {
    std::string jet;
    int read;  // 0 by the scan; through the candidates: 1 with the time index, 2 alone
  } cases[] = {
      {"select count(1) as tot from clsnewstab where " + kinds + " and dtime>=#2000-01-01# and dtime<#2027-01-01# and " + title, 2},
      {"select count(1) as tot from clsnewstab where " + kinds + " and dtime>=#2026-11-28# and dtime<#2026-12-01# and " + title, 1},
      {"select count(1) as tot from clsnewstab where newstype='微博' and dtime>=#2026-11-20 12:00:00# and dtime<=#2026-11-22 23:59:59# and " + title, 1},
      {"select count(1) as tot from newstab where " + kinds + " and " + title, 2},
      {"select count(1) as tot from newstab where dtime>=#2026-11-30# and " + title + " and zt=0", 1},
      {"select count(1) as tot from clsnewstab where clsid=" + clsids[0] + " and " + title, 2},
      {"select count(1) as tot from clsnewstab where " + kinds + " and " + title + " and " + most, 2},
      {"select count(1) as tot from clsnewstab where " + kinds + " and " + most, 0},
      {"select count(1) as tot from newstab where dtime is null or " + title, 0},
      {"select count(1) as tot from newstab where zt=0 and not " + title, 0},
  };
  const auto compare = [&] {
    for (const auto& c : cases) {
      const std::string scan = TranslateJet(c.jet, {}, JetTarget::Postgres).sql;
      Server fresh(conninfo);  // what the plan learns of the server is kept a minute
      const std::string planned = fulltext::PlanServerWords(scan, fresh);
      EXPECT_EQ(fulltext::ReadsCommonWordOnServer(planned), c.read > 0) << planned;
      EXPECT_EQ(planned.find("OFFSET 0") != std::string::npos, c.read == 2) << planned;
      const auto expected = Ids(scan);
      ASSERT_EQ(expected.size(), 1u);
      EXPECT_GT(std::atoi(expected[0].c_str()), 10) << scan;
      EXPECT_EQ(Ids(planned), expected) << c.jet << "\n" << planned;
      const Value counted = store->Scalar(Utf8ToGbk(c.jet));
      ASSERT_TRUE(counted.isInteger()) << c.jet;
      EXPECT_EQ(std::to_string(std::get<std::int64_t>(counted.raw())), expected[0]) << c.jet;
    }
  };
  compare();
  // Reading many candidates, such a count keeps the workers the server gives it (a
  // look-up of a rare word runs without), on a database whose defaults ask for them.
  for (const char* setting : {"parallel_setup_cost", "parallel_tuple_cost", "min_parallel_table_scan_size"})
    server->Rows(std::string("do $$ begin execute format('alter database %I set ") + setting +
                 "=0', current_database()); end $$");
  server->Rows(
      "create function plan_of(statement text) returns setof text language plpgsql as "
      "$$ begin return query execute 'explain ' || statement; end $$");
  {
    Server fresh(conninfo);
    const std::string planned =
        fulltext::PlanServerWords(TranslateJet(cases[0].jet, {}, JetTarget::Postgres).sql, fresh);
    ASSERT_TRUE(fulltext::ReadsCommonWordOnServer(planned)) << planned;
    Connection session(StoreLocation{"", conninfo});
    std::string plan;
    for (Recordset rs = session.Open(Utf8ToGbk("select plan_of(" + Sql(planned) + ")")); !rs.Eof(); rs.Next())
      plan += GbkToUtf8(rs.FieldAt(0).AsString()) + "\n";
    EXPECT_NE(plan.find("Gather"), std::string::npos) << plan;
  }
  server->Rows("update newstab set bt='股市', title='' where id % 29 = 0");
  server->Rows("update newstab set bt='', title='', nrzy='股市' where id % 31 = 0");
  server->Rows("update newstab set keyword='k1', dtime=dtime - interval '2 days' where id % 19 = 0");
  server->Rows("delete from newstab where id % 23 = 0");
  server->Rows("analyze newstab");
  compare();
}

// A search through the index of terms runs on the store's connection as planned: not
// compiled to machine code, not spread over parallel workers (each costs more than the
// look-up's own work), even on a database whose defaults ask for both at any cost;
// the scan of a common word keeps the workers the server gives it.
TEST_F(StoreServerWords, ALookUpIsNeitherCompiledNorSpreadOverWorkers) {
  StoreItems();
  for (const char* setting : {"jit_above_cost", "jit_inline_above_cost", "jit_optimize_above_cost",
                              "parallel_setup_cost", "parallel_tuple_cost", "min_parallel_table_scan_size",
                              "min_parallel_index_scan_size"})
    server->Rows(std::string("do $$ begin execute format('alter database %I set ") + setting +
                 "=0', current_database()); end $$");
  // The plan of a statement, as the session that asks for it runs it.
  server->Rows(
      "create function plan_of(statement text) returns setof text language plpgsql as "
      "$$ begin return query execute 'explain (analyze) ' || statement; end $$");
  const std::string scan = TranslateJet(SearchStatements("市场")[4], {}, JetTarget::Postgres).sql;
  const std::string lookUp = fulltext::PlanServerWords(scan, *server, fulltext::WordPlan::Index);
  ASSERT_NE(lookUp.find("@@"), std::string::npos) << lookUp;
  Server plain(conninfo);
  Connection fresh(StoreLocation{"", conninfo});
  const auto plans = [&](const std::string& statement) {
    const std::string ask = "select plan_of(" + Sql(statement) + ")";
    std::string defaults, store;
    for (const auto& line : plain.Column(ask)) defaults += line + "\n";
    for (Recordset rs = fresh.Open(Utf8ToGbk(ask)); !rs.Eof(); rs.Next()) store += GbkToUtf8(rs.FieldAt(0).AsString()) + "\n";
    return std::make_pair(defaults, store);
  };
  // Twice each way: the store's connection changes its setting between them.
  for (int round = 0; round < 2; ++round) {
    const auto [lookUpByDefaults, lookUpByStore] = plans(lookUp);
    ASSERT_NE(lookUpByDefaults.find("Gather"), std::string::npos) << lookUpByDefaults;
    EXPECT_EQ(lookUpByStore.find("Gather"), std::string::npos) << lookUpByStore;
    // A server built without the compiler never compiles: nothing to tell then.
    if (lookUpByDefaults.find("JIT:") != std::string::npos)
      EXPECT_EQ(lookUpByStore.find("JIT:"), std::string::npos) << lookUpByStore;
    else if (round == 0)
      std::cout << "this server does not compile plans: only the workers are told\n";
    const auto [scanByDefaults, scanByStore] = plans(scan);
    ASSERT_NE(scanByDefaults.find("Gather"), std::string::npos) << scanByDefaults;
    EXPECT_NE(scanByStore.find("Gather"), std::string::npos) << scanByStore;
  }
}

// The schema upgrade makes the index once: a second run issues nothing of it.
TEST_F(StoreServerWords, UpgradeMakesTheIndexOnce) {
  EXPECT_EQ(server->Column("select count(1) from pg_indexes where indexname in ('newstab_terms','blogstab_terms')"),
            std::vector<std::string>{"2"});
  std::vector<std::string> issued;
  store->SetStatementObserver([&](std::string_view sql) {
    if (sql.find("newsdesk_") != std::string_view::npos || sql.find("_terms") != std::string_view::npos)
      issued.emplace_back(sql);
  });
  ASSERT_TRUE(UpgradeSchema(*store, {}));
  EXPECT_TRUE(issued.empty()) << issued.front();
}

// The indexes keep a small pending list (a writer that fills it merges it); one of an
// earlier build, with the server's default, gets it at the next start, once.
TEST_F(StoreServerWords, TheIndexesKeepASmallPendingList) {
  const std::string small =
      "select count(1) from pg_class where relname in ('newstab_terms','blogstab_terms') and "
      "reloptions @> array['gin_pending_list_limit=256']";
  EXPECT_EQ(server->Column(small), std::vector<std::string>{"2"});
  server->Rows("alter index newstab_terms reset (gin_pending_list_limit)");
  EXPECT_EQ(server->Column(small), std::vector<std::string>{"1"});
  ASSERT_TRUE(UpgradeSchema(*store, {}));
  EXPECT_EQ(server->Column(small), std::vector<std::string>{"2"});
  std::vector<std::string> issued;
  store->SetStatementObserver([&](std::string_view sql) { issued.emplace_back(sql); });
  ASSERT_TRUE(UpgradeSchema(*store, {}));
  for (const auto& sql : issued) EXPECT_EQ(sql.find("_terms"), std::string::npos) << sql;
}

}  // namespace

// How far a build has come, read from the server's report of it: the reading of the
// table that builds the index is nine tenths, the reading that adds what was written
// meanwhile the last tenth; waits before the build count nothing, those after it all.
TEST(IndexBuildProgress, PhasesOfTheServersReport) {
  const struct {
    const char* phase;
    std::int64_t blocksTotal, blocksDone, done;
  } cases[] = {
      {"initializing", 0, 0, 0},
      {"waiting for writers before build", 0, 0, 0},
      {"building index: scanning table", 200, 0, 0},
      {"building index: scanning table", 200, 100, 450},
      {"building index: scanning table", 200, 200, 900},
      {"building index: scanning table", 0, 0, 0},
      {"building index", 200, 100, 450},
      {"building index", 200, 200, 900},
      {"building index: loading tuples in tree", 0, 0, 900},
      {"waiting for writers before validation", 0, 0, 900},
      {"index validation: scanning index", 0, 0, 900},
      {"index validation: sorting tuples", 0, 0, 900},
      {"index validation: scanning table", 200, 100, 950},
      {"index validation: scanning table", 200, 300, 1000},
      {"waiting for old snapshots", 0, 0, 1000},
      {"waiting for readers before marking dead", 0, 0, 1000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BuildDone(c.phase, c.blocksTotal, c.blocksDone, 1000), c.done) << c.phase << " " << c.blocksDone;
}

// The index is built beside the writers. While its build waits for a transaction that
// was writing when it began (the index in the catalogue, not yet valid), a writer
// stores items, and another program starts and goes on without the index; the index
// is valid after, and its searches give the rows of the scan, with the items written
// during the build. The start-up's wait box heard how far it came.
TEST_F(StoreServerWords, TheBuildLetsWritersOnAndHoldsWhatTheyWrote) {
  StoreItems();
  server->Rows("drop index newstab_terms");
  server->Rows("drop index blogstab_terms");
  const std::string building =
      "select count(1) from pg_index where indexrelid = to_regclass('newstab_terms') and not indisvalid";
  const std::string insert =
      "insert into newstab(keyword,bt,title,nrzy,source,dtime,newstype,zt) values('k',$1,$1,'','路透',"
      "'2026-05-01 00:00:00','新闻',0)";
  Server holder(conninfo), writer(conninfo), duringBuild(conninfo);
  // A writer held back fails after a while instead of waiting for ever.
  writer.Rows("set lock_timeout = '20s'");
  duringBuild.Rows("set lock_timeout = '20s'");
  // The holder's item is of a keyword and kind of its own: the kept counts' row it
  // locks until it ends is no writer's.
  holder.Rows("begin");
  holder.Rows("insert into newstab(keyword,bt,title,dtime,newstype,zt) values('h','开始时未完的事务 holder','t',"
              "'2026-05-01','论坛',0)");

  std::mutex heardLock;
  std::vector<std::pair<std::int64_t, std::int64_t>> heard;
  int writtenDuringBuild = 0;
  bool upgraded = false;
  std::thread upgrading([&] {
    Connection program(StoreLocation{"", conninfo});
    upgraded = UpgradeSchema(program, {}, [&](std::int64_t done, std::int64_t total) {
      std::lock_guard<std::mutex> hold(heardLock);
      heard.emplace_back(done, total);
      // Each report comes while the build runs: one more item stored then.
      if (done < total)
        duringBuild.Rows(insert, {"报告时写入第" + std::to_string(++writtenDuringBuild) + "条 reported"});
    });
  });
  bool begun = false;
  for (int i = 0; i < 600 && !begun; ++i) {
    begun = server->Column(building) == std::vector<std::string>{"1"};
    if (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(begun) << "the build never began";
  if (begun) {
    for (int i = 0; i < 20; ++i) writer.Rows(insert, {"建造时写入第" + std::to_string(i) + "条 builder"});
    EXPECT_EQ(server->Column(building), std::vector<std::string>{"1"}) << "the writer waited for the build";
    // Another program: its start does not wait for the build, and its search reads
    // the items.
    Connection other(StoreLocation{"", conninfo});
    EXPECT_TRUE(UpgradeSchema(other, {}));
    EXPECT_EQ(server->Column(building), std::vector<std::string>{"1"});
    EXPECT_EQ(other.Open(Utf8ToGbk("select count(1) from newstab where instr(1,LCase(bt),LCase('建造时'),0)<>0"))
                  .FieldAt(0)
                  .AsInt64(),
              20);
  }
  holder.Rows("commit");
  upgrading.join();
  EXPECT_TRUE(upgraded);
  EXPECT_EQ(server->Column("select count(1) from pg_index where indexrelid in (to_regclass('newstab_terms'), "
                           "to_regclass('blogstab_terms')) and indisvalid"),
            std::vector<std::string>{"2"});
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back().first, heard.back().second);
  for (size_t i = 1; i < heard.size(); ++i) {
    EXPECT_GE(heard[i].first, heard[i - 1].first);
    EXPECT_EQ(heard[i].second, heard[0].second);
  }
  std::cout << heard.size() << " reports, " << writtenDuringBuild << " items stored at them\n";
  // Every item is in the index, those written during the build too.
  lines = ServerLines();
  auto words = SearchWords(lines);
  words.resize(std::min<size_t>(words.size(), 60));
  for (const char* w : {"建造时", "builder", "报告时", "reported", "未完", "holder", "路透"}) words.push_back(w);
  for (const auto& word : words)
    for (const auto& jet : SearchStatements(word)) {
      const std::string scan = TranslateJet(jet, {}, JetTarget::Postgres).sql;
      const std::string indexed = fulltext::PlanServerWords(scan, *server, fulltext::WordPlan::Index);
      EXPECT_EQ(Ids(indexed), Ids(scan)) << word << "\n" << indexed;
    }
  EXPECT_EQ(Ids("select count(1) from newstab where newsdesk_terms(bt, title, nrzy, source) @@ "
                "newsdesk_word_terms('建造时')"),
            std::vector<std::string>{"20"});
}

// A build that broke off (its program ended in the middle) leaves the index invalid:
// the programs' searches meanwhile read the items, and the next start drops it and
// builds it again.
TEST_F(StoreServerWords, ABuildBrokenOffIsRepairedAtTheNextStart) {
  StoreItems();
  server->Rows("drop index newstab_terms");
  server->Rows("drop index blogstab_terms");
  const std::string building =
      "select count(1) from pg_index where indexrelid = to_regclass('newstab_terms') and not indisvalid";
  Server holder(conninfo);
  holder.Rows("begin");
  holder.Rows("insert into newstab(keyword,bt,title,dtime,newstype,zt) values('h','未完','t','2026-05-01','论坛',0)");
  // A program's build, held by the open transaction, ends with its program.
  std::thread broken([&] {
    std::unique_ptr<PGconn, void (*)(PGconn*)> conn(PQconnectdb(conninfo.c_str()), PQfinish);
    PQclear(PQexec(conn.get(), "select pg_advisory_lock(20130903)"));
    PQclear(PQexec(conn.get(),
                   "create index concurrently newstab_terms on newstab using gin (newsdesk_terms(bt, title, nrzy, "
                   "source))"));
  });
  bool begun = false;
  for (int i = 0; i < 600 && !begun; ++i) {
    begun = server->Column(building) == std::vector<std::string>{"1"};
    if (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(begun);
  server->Rows("select pg_terminate_backend(pid) from pg_stat_progress_create_index where relid = 'newstab'::regclass");
  broken.join();
  holder.Rows("commit");
  ASSERT_EQ(server->Column(building), std::vector<std::string>{"1"}) << "no invalid index left";

  const std::string count = "select count(1) from newstab where instr(1,LCase(bt),LCase('未完'),0)<>0";
  const auto scanned = Ids(TranslateJet(count, {}, JetTarget::Postgres).sql);
  {
    Connection meanwhile(StoreLocation{"", conninfo});
    EXPECT_EQ(meanwhile.Open(Utf8ToGbk(count)).FieldAt(0).AsInt64(), std::stoll(scanned.at(0)));
  }
  Connection next(StoreLocation{"", conninfo});
  EXPECT_TRUE(UpgradeSchema(next, {}));
  EXPECT_EQ(server->Column("select count(1) from pg_index where indexrelid in (to_regclass('newstab_terms'), "
                           "to_regclass('blogstab_terms')) and indisvalid"),
            std::vector<std::string>{"2"});
  EXPECT_EQ(server->Column("select count(1) from pg_class where relname like '%terms%' and relkind = 'i'"),
            std::vector<std::string>{"2"});
  lines = ServerLines();
  auto words = SearchWords(lines);
  words.resize(std::min<size_t>(words.size(), 60));
  words.push_back("未完");
  for (const auto& word : words)
    for (const auto& jet : SearchStatements(word)) {
      const std::string scan = TranslateJet(jet, {}, JetTarget::Postgres).sql;
      EXPECT_EQ(Ids(fulltext::PlanServerWords(scan, *server, fulltext::WordPlan::Index)), Ids(scan)) << word;
    }
}
