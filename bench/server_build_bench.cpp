// The index of terms on a team's server: its build while a collector goes on writing,
// and what keeping it costs each insert.
//
//   nice bench_server_build_bench [--items N] [--server=<libpq conninfo>|--server=own] [filled news.mdb]
//
// On a server database filled from the filled file ("own", the default: a throwaway
// server of the benchmark's own with the server's default settings), first without
// the index of terms:
//  1. inserts as a collector makes them (append/post), each timed;
//  2. the schema upgrade that builds the index while a writer inserts items without a
//     pause: the build's time, the reports the start-up's wait box hears, how many
//     items the writer stored meanwhile and its longest single insert;
//  3. the inserts again with the index, in each of the forms weighed: the pending
//     list of the server's default size (4 MB), a pending list of 256 kB, none
//     (fastupdate off), the default list emptied once a second from another
//     connection (gin_clean_pending_list, as a collector's idle time could);
//  4. the cost of cutting items' text into terms (newsdesk_terms over 20,000 items).
// Wall ms throughout (the server's work is not this process's CPU).
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_database.h"
#include "bench/support/server_database.h"
#include "bench/support/throwaway_server.h"
#include "bench/support/timing.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/store/store_location.h"
#include "common/store/upgrade_schema.h"

namespace {

constexpr int kInserts = 3000;

// One statement of the server's own; "" when it ran, else the server's message.
std::string ServerExec(const std::string& conninfo, const std::string& sql) {
  PGconn* pg = PQconnectdb(conninfo.c_str());
  PGresult* res = PQexec(pg, sql.c_str());
  const ExecStatusType status = PQresultStatus(res);
  std::string message;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) message = PQerrorMessage(pg);
  PQclear(res);
  PQfinish(pg);
  if (!message.empty()) std::fprintf(stderr, "%s: %s", sql.c_str(), message.c_str());
  return message;
}

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Stores one item as the collection lines do; returns its wall ms.
double InsertOne(Connection& store, int i) {
  const auto start = std::chrono::steady_clock::now();
  Recordset rs = store.Open(
      "select id,keyid,keyword,title,dtime,nrzy,url,source,cjdate,nr,zt,newstype,userdefine,bt   from newstab "
      "where 1=2");
  rs.Append();
  rs.Set("keyword", Utf8ToGbk(bench::Keyword(1, 1)));
  rs.Set("title", Utf8ToGbk("插入的标题，市场调查 台风登陆沿海城市 ") + std::to_string(i));
  rs.Set("bt", Utf8ToGbk("插入的标题，市场调查 台风登陆沿海城市 ") + std::to_string(i));
  rs.Set("nrzy", Utf8ToGbk("插入的摘要：专家表示今年市场价格上涨，消费者信心增长，Typhoon warning issued ") +
                     std::to_string(i * 7919));
  rs.Set("source", Utf8ToGbk("新浪网"));
  rs.Set("dtime", Value(bench::FillNow()));
  rs.Set("url", "http://insert.example.com/" + std::to_string(i));
  rs.Set("newstype", Utf8ToGbk("新闻"));
  rs.Post();
  return Ms(start);
}

struct Spread {
  double all = 0, median = 0, p99 = 0, longest = 0;
  size_t count = 0;
};

Spread SpreadOf(std::vector<double> ms) {
  Spread s;
  if (ms.empty()) return s;
  s.count = ms.size();
  for (double m : ms) s.all += m;
  std::sort(ms.begin(), ms.end());
  s.median = ms[ms.size() / 2];
  s.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  s.longest = ms.back();
  return s;
}

void Print(const char* what, const Spread& s) {
  std::printf("%-52s %5zu inserts: all %8.0f ms, each %6.2f, median %6.2f, p99 %7.2f, longest %7.1f ms\n", what,
              s.count, s.all, s.count ? s.all / s.count : 0.0, s.median, s.p99, s.longest);
  std::fflush(stdout);
}

// `kInserts` items stored and removed again (then VACUUM, as InsertItems does).
Spread Inserts(Connection& store) {
  const std::int64_t before = store.Open("select max(id) from newstab").FieldAt(0).AsInt64();
  std::vector<double> ms;
  for (int i = 0; i < kInserts; ++i) ms.push_back(InsertOne(store, i));
  store.Execute("delete from newstab where id>" + std::to_string(before));
  store.Execute("VACUUM newstab");
  return SpreadOf(ms);
}

}  // namespace

int main(int argc, char** argv) {
  bench::TakeItemsOption(argc, argv);
  std::string conninfo = bench::ServerArgument(argc, argv);
  if (conninfo.empty()) conninfo = "own";
  const std::string shipped = bench::ShippedDatabase();
  const std::string filled = argc > 1 ? argv[1] : bench::FilledDatabase();
  bench::EnsureFilled(shipped, filled);
  SetFixedNow(bench::FillNow());
  std::unique_ptr<bench::ThrowawayServer> own;
  if (conninfo == "own") {
    own = std::make_unique<bench::ThrowawayServer>();
    conninfo = own->NewDatabase("build");
  }
  bench::EnsureServerFilled(filled, conninfo);
  ServerExec(conninfo, "DROP INDEX IF EXISTS newstab_terms");
  ServerExec(conninfo, "DROP INDEX IF EXISTS blogstab_terms");
  std::printf("%d items on the server, without the index of terms; wall ms\n", bench::Items());

  {
    Connection store(StoreLocation{"", conninfo});
    Print("without the index", Inserts(store));
  }

  // The build, with a writer storing items all the while.
  std::atomic<bool> building{true};
  std::vector<double> writes;
  std::thread writer([&] {
    Connection store(StoreLocation{"", conninfo});
    for (int i = 0; building; ++i) writes.push_back(InsertOne(store, 100000 + i));
  });
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const size_t writtenBefore = writes.size();
  int reports = 0;
  std::int64_t lastDone = -1, lastTotal = 0;
  int lastTenth = -1;
  const auto started = std::chrono::steady_clock::now();
  bool upgraded = false;
  {
    Connection store(StoreLocation{"", conninfo});
    upgraded = UpgradeSchema(store, {}, [&](std::int64_t done, std::int64_t total) {
      ++reports;
      lastDone = done;
      lastTotal = total;
      const int tenth = total ? static_cast<int>(done * 10 / total) : 10;
      if (tenth != lastTenth) std::printf("  index build %d%% after %.1f s\n", tenth * 10, Ms(started) / 1000);
      lastTenth = tenth;
      std::fflush(stdout);
    });
  }
  const double buildMs = Ms(started);
  building = false;
  writer.join();
  const std::vector<double> during(writes.begin() + writtenBefore, writes.end());
  std::printf("schema upgrade with the index build: %.1f s (%s); %d reports, the last %lld of %lld\n", buildMs / 1000,
              upgraded ? "upgraded" : "FAILED", reports, static_cast<long long>(lastDone),
              static_cast<long long>(lastTotal));
  Print("a writer meanwhile", SpreadOf(during));
  {
    Connection store(StoreLocation{"", conninfo});
    store.Execute("delete from newstab where url like 'http://insert.example.com/%'");
    store.Execute("VACUUM newstab");
  }

  // The forms of keeping the index weighed.
  struct Form {
    const char* what;
    const char* setting;
    bool clean;
  } forms[] = {
      {"with the index, pending list 4 MB (default)", "fastupdate=on, gin_pending_list_limit=4096", false},
      {"with the index, pending list 256 kB", "fastupdate=on, gin_pending_list_limit=256", false},
      {"with the index, no pending list (fastupdate off)", "fastupdate=off", false},
      {"with the index, 4 MB list emptied every second", "fastupdate=on, gin_pending_list_limit=4096", true},
  };
  for (const Form& form : forms) {
    ServerExec(conninfo, std::string("ALTER INDEX newstab_terms SET (") + form.setting + ")");
    ServerExec(conninfo, "SELECT gin_clean_pending_list('newstab_terms')");
    std::atomic<bool> inserting{true};
    std::thread cleaner([&] {
      if (!form.clean) return;
      PGconn* pg = PQconnectdb(conninfo.c_str());
      while (inserting) {
        PQclear(PQexec(pg, "SELECT gin_clean_pending_list('newstab_terms')"));
        for (int i = 0; i < 10 && inserting; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      PQfinish(pg);
    });
    Connection store(StoreLocation{"", conninfo});
    const Spread s = Inserts(store);
    inserting = false;
    cleaner.join();
    Print(form.what, s);
  }
  ServerExec(conninfo, "ALTER INDEX newstab_terms RESET (fastupdate, gin_pending_list_limit)");

  // Cutting text into terms, without any index: 20,000 items.
  for (const char* what : {"newsdesk_terms(bt, title, nrzy, source)", "newsdesk_terms(title, source)"}) {
    const std::string table = std::string(what).find("bt") != std::string::npos ? "newstab" : "blogstab";
    const auto start = std::chrono::steady_clock::now();
    ServerExec(conninfo, "SELECT count(" + std::string(what) + ") FROM (SELECT * FROM " + table +
                             " LIMIT 20000) AS t");
    std::printf("%-52s 20,000 rows of %s: %.0f ms\n", what, table.c_str(), Ms(start));
  }
  // Cutting one item's text per statement, as each insert does: the SQL function's
  // body is planned again in every statement, a PL/pgSQL function's once per session.
  {
    PGconn* pg = PQconnectdb(conninfo.c_str());
    PQsetClientEncoding(pg, "UTF8");
    PGresult* body = PQexec(pg, "SELECT prosrc FROM pg_proc WHERE proname = 'newsdesk_terms' AND pronargs = 1");
    const std::string source = PQntuples(body) ? PQgetvalue(body, 0, 0) : "";
    PQclear(body);
    std::string quoted;
    for (char c : "begin return (" + source + "); end") quoted += c == '\'' ? std::string("''") : std::string(1, c);
    PQclear(PQexec(pg, ("CREATE OR REPLACE FUNCTION newsdesk_terms_plpgsql(text) RETURNS tsvector LANGUAGE plpgsql "
                        "IMMUTABLE PARALLEL SAFE AS '" + quoted + "'").c_str()));
    const std::string text =
        "插入的标题，市场调查 台风登陆沿海城市 1 插入的标题，市场调查 台风登陆沿海城市 1 "
        "插入的摘要：专家表示今年市场价格上涨，消费者信心增长，Typhoon warning issued 7919 新浪网";
    for (const char* function : {"newsdesk_terms", "newsdesk_terms_plpgsql"}) {
      const std::string sql = std::string("SELECT ") + function + "($1)";
      const char* values[] = {text.c_str()};
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kInserts; ++i) PQclear(PQexecParams(pg, sql.c_str(), 1, nullptr, values, nullptr, nullptr, 0));
      std::printf("%-52s %5d statements, one item's text each: %.3f ms each\n", function, kInserts,
                  Ms(start) / kInserts);
    }
    PQclear(PQexec(pg, "DROP FUNCTION newsdesk_terms_plpgsql(text)"));
    PQfinish(pg);
  }
  return 0;
}
