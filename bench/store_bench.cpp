// The store on 1,000,000 items: the new-item counts, one overview page, page 1 and
// the last page of a keyword page, the forum-style overview, and 10,000 inserts
// through a recordset; each query also written by hand directly against SQLite, to
// show the cost of the translation layer. Every query is measured with each state
// of the planner's statistics (see bench/support/bench_database.h). Medians of
// several runs.
//
//   bench_store_bench [--items N] [shipped news.mdb] [cache file] [--server=<libpq conninfo>]
// The filled database is kept in the cache file (default /tmp/newsdesk-bench-1m.mdb)
// and reused by later runs (and by bench_pages_bench); each run leaves it with the
// shipped statistics. With --server, the same items are copied once into that
// (empty) PostgreSQL database, and every query and the inserts are measured on the
// file (shipped statistics) and on the server side by side.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/bench_database.h"
#include "bench/support/item_inserts.h"
#include "bench/support/server_database.h"
#include "bench/support/timing.h"
#include "client/newinfo/new_item_watch.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/store/seen_state.h"
#include "common/store/store_location.h"
#include "common/store/upgrade_schema.h"

namespace {

constexpr int kRuns = 11;

// A hand-written query straight on SQLite: every row and column read into strings.
size_t HandQuery(sqlite3* db, const std::string& utf8) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, utf8.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sqlite3_errmsg(db), utf8.c_str());
    std::exit(1);
  }
  std::vector<std::vector<std::string>> rows;
  int n = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < n; ++i) {
      const unsigned char* t = sqlite3_column_text(st, i);
      row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(st);
  return rows.size();
}

struct Pair {
  std::string name;
  std::vector<std::string> jet;    // UTF-8 Jet statements, run through the store
  std::vector<std::string> hand;   // UTF-8 SQLite statements, run by hand
};

void Report(Connection& store, sqlite3* raw, const Pair& p) {
  std::vector<std::string> jetGbk;
  for (const auto& s : p.jet) jetGbk.push_back(Utf8ToGbk(s));
  std::vector<bench::Took> t1, t2;
  size_t rowsStore = 0, rowsHand = 0;
  for (int r = 0, runs = kRuns; r < runs; ++r) {
    t1.push_back(bench::Time([&] {
      rowsStore = 0;
      for (const auto& s : jetGbk) rowsStore += store.Open(s).RecordCount();
    }));
    t2.push_back(bench::Time([&] {
      rowsHand = 0;
      for (const auto& s : p.hand) rowsHand += HandQuery(raw, s);
    }));
    if (r == 0 && t1[0].wallMs + t2[0].wallMs > 2000) runs = 3;  // a slow plan: three runs tell enough
  }
  const bench::Took a = bench::Median(t1), b = bench::Median(t2);
  std::printf("  %-44s store %8.2f ms (cpu %8.2f)   hand-written %8.2f ms (cpu %8.2f)   rows %zu%s\n", p.name.c_str(),
              a.wallMs, a.cpuMs, b.wallMs, b.cpuMs, rowsStore, rowsStore == rowsHand ? "" : "  (ROW COUNTS DIFFER)");
}

// The last page of a keyword page: how many items, then the nested form of the paging rule.
Pair LastPage(Connection& store, const std::string& L, const std::string& W, const std::string& handW) {
  Recordset cnt = store.Open(Utf8ToGbk("select count(1) as tot from clsnewstab where " + W));
  int m1 = cnt.FieldAt(0).AsInt(), P = 200, pages = std::max(1, (m1 + P - 1) / P), k = m1 - P * (pages - 1);
  return {"keyword page, last page (nested top)",
          {"select " + L + " from (select top " + std::to_string(k) + " " + L + " from ( select top " +
           std::to_string(P * pages) + " " + L + " from  clsnewstab where " + W +
           "    order by dtime  desc ) order by dtime )  order by dtime  desc "},
          {"SELECT " + L + " FROM (SELECT " + L + " FROM (SELECT " + L + " FROM clsnewstab WHERE " + handW +
           " ORDER BY dtime DESC LIMIT " + std::to_string(P * pages) + ") ORDER BY dtime LIMIT " +
           std::to_string(k) + ") ORDER BY dtime DESC"}};
}

// The store's time for a pair's Jet statements on the file and on the server.
void ReportEngines(Connection& file, Connection& server, const Pair& p) {
  std::vector<std::string> jetGbk;
  for (const auto& s : p.jet) jetGbk.push_back(Utf8ToGbk(s));
  auto time = [&](Connection& db, size_t& rows) {
    std::vector<bench::Took> t;
    for (int r = 0, runs = kRuns; r < runs; ++r) {
      t.push_back(bench::Time([&] {
        rows = 0;
        for (const auto& s : jetGbk) rows += db.Open(s).RecordCount();
      }));
      if (r == 0 && t[0].wallMs > 2000) runs = 3;
    }
    return bench::Median(t);
  };
  size_t rowsFile = 0, rowsServer = 0;
  const bench::Took a = time(file, rowsFile), b = time(server, rowsServer);
  std::printf("  %-44s SQLite %8.2f ms   PostgreSQL %8.2f ms (%.1fx)   rows %zu%s\n", p.name.c_str(), a.wallMs,
              b.wallMs, b.wallMs / std::max(a.wallMs, 0.001), rowsFile,
              rowsFile == rowsServer ? "" : "  (ROW COUNTS DIFFER)");
}

// The new-item count as the client makes it (CountNewItems) for each engine's reader
// (seen_state.h): the file's zt, a server reader's unread rows (the reader joins
// first: the items nobody has seen).
void ReportReaderCount(Connection& file, Connection& server, const std::string& typesUtf8, const std::string& days) {
  const std::string types = Utf8ToGbk(typesUtf8);
  auto time = [&](Connection& db, int& count) {
    db.Seen();
    std::vector<bench::Took> t;
    for (int r = 0; r < kRuns; ++r)
      t.push_back(bench::Time([&] { count = CountNewItems(db, types, std::stoi(days)); }));
    return bench::Median(t);
  };
  int countFile = 0, countServer = 0;
  const bench::Took a = time(file, countFile), b = time(server, countServer);
  std::printf("  %-44s SQLite %8.2f ms   PostgreSQL %8.2f ms (%.1fx)   new %d / %d\n",
              "new-item count of a reader (CountNewItems)", a.wallMs, b.wallMs, b.wallMs / std::max(a.wallMs, 0.001),
              countFile, countServer);
}

double InsertMs(Connection& store) { return bench::InsertItems(store, 10000).wallMs; }

}  // namespace

int main(int argc, char** argv) {
  bench::TakeItemsOption(argc, argv);
  const std::string server = bench::ServerArgument(argc, argv);
  const std::string shipped = argc > 1 ? argv[1] : bench::ShippedDatabase();
  const std::string path = argc > 2 ? argv[2] : bench::FilledDatabase();
  bench::EnsureFilled(shipped, path);
  const DateTime now = bench::FillNow();
  SetFixedNow(now);
  {
    // As the client does at every start (brings a cache made by an older build to
    // this build's indexes).
    Connection store(path);
    if (!UpgradeSchema(store, [](const std::string& m) { std::fprintf(stderr, "%s\n", GbkToUtf8(m).c_str()); }))
      return 1;
  }

  const std::string L = "keyword,userdefine,title,bt,id,dtime,nrzy,url,source,nr,zt,clsid,newstype";
  const std::string T = "'新闻','论坛','贴吧','博客','微信'";
  const std::string TW = "'新闻','论坛','贴吧','微博','博客','微信'";
  const std::string D = "15";
  const std::string cutoff = "'" + FormatDateTimeFull(now.AddDays(-15)) + "'";

  // Each query as the store receives it (Jet) and as one would write it for SQLite by hand.
  Pair count{"new-item count (CountNewItems, 2 queries)",
             {"select id from clsnewstab where zt=0  and newstype in (" + TW + ") and dtime>now-" + D,
              "select id from vworder where zt=0   and dtime>now-" + D},
             {"SELECT id FROM clsnewstab WHERE zt=0 AND newstype IN (" + TW + ") AND dtime>" + cutoff,
              "SELECT id FROM vworder WHERE zt=0 AND dtime>" + cutoff}};

  Pair overviewCount{"overview page: item count",
                     {"select count(1) as tot from newstab where newstype<>'微博'"},
                     {"SELECT count(*) FROM newstab WHERE newstype<>'微博'"}};
  Pair overview{"overview page: items (2 queries per category)", {}, {}};
  for (int c = 1; c <= bench::kCategories; ++c) {
    std::string C = std::to_string(c);
    overview.jet.push_back("select top 10 " + L + " from clsnewstab where newstype='新闻' and dtime>now()-" + D +
                           " and clsid=" + C + "     order by dtime  desc,id desc");
    overview.jet.push_back("select top 10 " + L + " from clsnewstab where newstype in (" + T +
                           ") and newstype<>'新闻'  and dtime>now()-" + D + "  and clsid=" + C +
                           "   order by dtime  desc,id desc");
    overview.hand.push_back("SELECT " + L + " FROM clsnewstab WHERE newstype='新闻' AND dtime>" + cutoff +
                            " AND clsid=" + C + " ORDER BY dtime DESC,id DESC LIMIT 10");
    overview.hand.push_back("SELECT " + L + " FROM clsnewstab WHERE newstype IN (" + T +
                            ") AND newstype<>'新闻' AND dtime>" + cutoff + " AND clsid=" + C +
                            " ORDER BY dtime DESC,id DESC LIMIT 10");
  }

  const std::string K = "'" + bench::Keyword(3, 4) + "'";
  const std::string W = "newstype='新闻' and dtime>now()-" + D + " and keyword=" + K;
  const std::string handW = "newstype='新闻' AND dtime>" + cutoff + " AND keyword=" + K;
  Pair page1{"keyword page 1 (2 counts + 200 items)",
             {"select count(1) as tot from clsnewstab where " + W,
              "select count(1) as tot from newstab where newstype<>'微博' and keyword=" + K,
              "select top 200 " + L + " from clsnewstab where " + W + " order by dtime  desc"},
             {"SELECT count(*) FROM clsnewstab WHERE " + handW,
              "SELECT count(*) FROM newstab WHERE newstype<>'微博' AND keyword=" + K,
              "SELECT " + L + " FROM clsnewstab WHERE " + handW + " ORDER BY dtime DESC LIMIT 200"}};
  const std::string forumW = " newstype<>'微博'  and newstype in (" + T + ")  ";
  Pair forum{"forum-style overview (count + 200 items)",
             {"select count(1) as tot from clsnewstab where " + forumW,
              "select top 200 " + L + "   from clsnewstab where " + forumW + "    order by dtime  desc "},
             {"SELECT count(*) FROM clsnewstab WHERE " + forumW,
              "SELECT " + L + " FROM clsnewstab WHERE " + forumW + " ORDER BY dtime DESC LIMIT 200"}};

  std::printf("%d items, %d keywords in %d categories, medians of %d runs (3 where a run takes seconds)\n", bench::Items(),
              bench::kCategories * bench::kKeywordsPerCategory, bench::kCategories, kRuns);
  if (!server.empty()) {
    bench::EnsureServerFilled(path, server);
    bench::SetStatistics(path, shipped, bench::Statistics::Shipped);
    Connection file(path), onServer(StoreLocation{"", server});
    Pair last = LastPage(file, L, W, handW);
    std::printf("-- the file (shipped statistics) and the server, side by side\n");
    for (const Pair* p : {&count, &overviewCount, &overview, &page1, &last, &forum}) ReportEngines(file, onServer, *p);
    ReportReaderCount(file, onServer, TW, D);
    const double fileMs = InsertMs(file), serverMs = InsertMs(onServer);
    std::printf("  %-44s SQLite %8.3f ms   PostgreSQL %8.3f ms each\n", "10,000 inserts through append/post",
                fileMs / 10000, serverMs / 10000);
    return 0;
  }
  for (bench::Statistics s : bench::AllStatistics()) {
    bench::SetStatistics(path, shipped, s);
    std::printf("-- %s\n", bench::StatisticsName(s));
    Connection store(path);
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    sqlite3_busy_timeout(raw, 10000);
    const Pair last = LastPage(store, L, W, handW);
    Report(store, raw, count);
    Report(store, raw, overviewCount);
    Report(store, raw, overview);
    Report(store, raw, page1);
    Report(store, raw, last);
    Report(store, raw, forum);
    sqlite3_close(raw);
  }
  bench::SetStatistics(path, shipped, bench::Statistics::Shipped);

  // 10,000 inserts as the collection lines make them, then removed again.
  Connection store(path);
  const bench::Took inserts = bench::InsertItems(store, 10000);
  std::printf("%-46s store %8.2f ms in all, %.3f ms each (cpu %.3f ms each)\n", "10,000 inserts through append/post",
              inserts.wallMs, inserts.wallMs / 10000, inserts.cpuMs / 10000);
  return 0;
}
