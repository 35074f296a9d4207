// Searching the archive with the search panel: a common word, a rare word, a word of
// one character, one of two characters and a Latin word, in the panel's three scopes
// (news titles, microblog texts, subscription titles), over the whole archive and over
// the last three days. For each: the forum-style count (subscriptions: the page's
// count), page 1 (200 rows) and the overview built with the filter (subscriptions: the
// subscription page), in CPU milliseconds of the thread (the machine is shared; the
// wall time swings with the load). Measured on two copies of the filled file: as an older build
// left it (no full-text index, no kept counts: every search reads the items) and
// upgraded (the index built by the schema upgrade, timed, and the file's growth told).
// Then 10,000 inserts through append/post on both copies: the cost of keeping the
// index and the counts. Medians of three runs (one where a run takes seconds).
//
//   bench_search_bench [--items N] [--no-scan] [--server=<libpq conninfo>|--server=own] [filled news.mdb]
// --no-scan measures the upgraded copy only (the scans of 5,000,000 items take long).
// --server measures a server database filled from the filled file (once; "own": a
// throwaway server of the benchmark's own, filled at every run): the searches without
// the index of terms (dropped), its build (timed, with the growth of the table's
// indexes), and the searches with it; with --no-scan only the latter.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/bench_database.h"
#include "bench/support/item_inserts.h"
#include "bench/support/server_database.h"
#include "bench/support/throwaway_server.h"
#include "bench/support/timing.h"
#include "client/main_window/search_panel.h"
#include "client/pages/page_state.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/store/store_location.h"
#include "common/store/upgrade_schema.h"

namespace fs = std::filesystem;

namespace {

// On a server the work is the server's: its time is the wall time of the answer.
bool g_wall = false;

double Ms(const std::function<void()>& work) {
  std::vector<bench::Took> times;
  for (int r = 0, runs = 3; r < runs; ++r) {
    times.push_back(bench::Time(work));
    if (r == 0 && times[0].wallMs > 2000) runs = 1;
  }
  return g_wall ? bench::Median(times).wallMs : bench::Median(times).cpuMs;
}

double MegaBytes(const std::string& path) {
  double bytes = 0;
  for (const char* suffix : {"", "-wal"})
    if (fs::exists(path + suffix)) bytes += static_cast<double>(fs::file_size(path + suffix));
  return bytes / 1e6;
}

struct Word {
  const char* what;
  const char* text;  // UTF-8
};
struct Scope {
  const char* what;
  const char* kindBox;  // UTF-8
};

struct Figures {
  double count = 0, page = 0, overview = 0;
  int found = 0;
};

Figures Search(Connection& db, const PageSettings& settings, const Word& word, const Scope& scope, int days) {
  SearchPanelInput in;
  in.endDate = bench::FillNow();
  in.startDate = days ? in.endDate.AddDays(-days) : DateTime::FromParts(2000, 1, 1);
  in.titleChoice = "全部"_gbk;
  in.sourceChoice = "全部"_gbk;
  in.titleWords = Utf8ToGbk(word.text);
  in.kindBox = Utf8ToGbk(scope.kindBox);
  in.weibo = in.kindBox == "所有微博"_gbk;
  const std::string filter = ComposeSearchFilter(in);
  const bool subscriptions = in.kindBox == "所有订阅"_gbk;
  const std::string L = "keyword,userdefine,title,bt,id,dtime,nrzy,url,source,nr,zt,clsid,newstype";
  const std::string types = in.weibo ? "newstype='微博'"_gbk
                                     : " newstype<>'微博'  and newstype in ("_gbk + EnabledTypes(settings) + ")  ";
  const std::string count = subscriptions ? "select count(1) as tot from vworder where 1=1 " + filter
                                          : "select count(1) as tot from clsnewstab where " + types + filter;
  const std::string page = subscriptions
                               ? "select top 200 *  from vworder where 1=1 " + filter + "    order by dtime  desc "
                               : "select top 200 " + L + "   from clsnewstab where " + types + filter +
                                     "    order by dtime  desc ";
  Figures f;
  f.count = Ms([&] {
    const Value n = db.Scalar(count);
    f.found = n.raw().index() == 1 ? static_cast<int>(std::get<std::int64_t>(n.raw())) : 0;
  });
  f.page = Ms([&] { db.Open(page); });
  f.overview = Ms([&] {
    PageState s;
    s.filter = filter;
    s.weibo = in.weibo;
    if (subscriptions) {
      s.kind = PageKind::kAllSubscriptions;
      BuildSubscriptionPage(db, s, settings);
    } else if (in.weibo) {
      BuildWeiboOverviewPage(db, s, settings);
    } else {
      BuildOverviewPage(db, s, settings);
    }
  });
  return f;
}

// One statement of the server's own, for what the programs' statements do not say.
void ServerExec(const std::string& conninfo, const std::string& sql) {
  PGconn* pg = PQconnectdb(conninfo.c_str());
  PGresult* res = PQexec(pg, sql.c_str());
  const ExecStatusType status = PQresultStatus(res);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), PQerrorMessage(pg));
  PQclear(res);
  PQfinish(pg);
}

double ServerMegaBytes(const std::string& conninfo, const std::string& what) {
  PGconn* pg = PQconnectdb(conninfo.c_str());
  PGresult* res = PQexec(pg, what.c_str());
  const double mb = PQresultStatus(res) == PGRES_TUPLES_OK ? std::atof(PQgetvalue(res, 0, 0)) / 1e6 : 0;
  PQclear(res);
  PQfinish(pg);
  return mb;
}

const Word kWords[] = {{"common word", "市场"}, {"rare word", "台风"}, {"one character", "市"},
                       {"two characters", "政策"}, {"Latin word", "Typhoon"}};
const Scope kScopes[] = {{"news titles", "所有新闻"}, {"microblog texts", "所有微博"}, {"subscriptions", "所有订阅"}};

std::vector<Figures> SearchAll(Connection& db, const PageSettings& settings, const char* what) {
  std::vector<Figures> all;
  for (const auto& scope : kScopes)
    for (const auto& word : kWords)
      for (int days : {0, 3}) {
        char line[160];
        std::snprintf(line, sizeof line, "%s, %s (%s), %s", scope.what, word.what, word.text,
                      days ? "last 3 days" : "whole archive");
        all.push_back(Search(db, settings, word, scope, days));
        std::printf("%-58s %s %8.1f %8.1f %8.1f  rows %7d\n", line, what, all.back().count, all.back().page,
                    all.back().overview, all.back().found);
        std::fflush(stdout);
      }
  return all;
}

// The searches on a server database: without the index of terms, its build, with it.
int OnServer(std::string conninfo, const std::string& filled, bool scans) {
  std::unique_ptr<bench::ThrowawayServer> own;
  if (conninfo == "own") {
    own = std::make_unique<bench::ThrowawayServer>();
    conninfo = own->NewDatabase("search");
  }
  bench::EnsureServerFilled(filled, conninfo);
  PageSettings settings;
  settings.productName = "Vesko新闻定制"_gbk;
  settings.useProxy = true;
  const std::string indexes =
      "SELECT sum(pg_relation_size(indexrelid)) FROM pg_index WHERE indrelid IN ('newstab'::regclass, "
      "'blogstab'::regclass)";
  g_wall = true;
  std::printf("%d items on the server; wall ms: forum-style count | page 1 (200 rows) | "
              "overview with the filter; rows counted\n",
              bench::Items());
  std::vector<Figures> before;
  if (scans) {
    ServerExec(conninfo, "DROP INDEX IF EXISTS newstab_terms");
    ServerExec(conninfo, "DROP INDEX IF EXISTS blogstab_terms");
    Connection server(StoreLocation{"", conninfo});
    before = SearchAll(server, settings, "scan ");
    std::printf("10,000 inserts through append/post without the index: %.0f ms (wall)\n",
                bench::InsertItems(server, 10000).wallMs);
    const double sizeBefore = ServerMegaBytes(conninfo, indexes);
    const bench::Took took = bench::Time([&] {
      Connection upgraded(StoreLocation{"", conninfo});
      UpgradeSchema(upgraded, {});
    });
    std::printf("schema upgrade with the index build of %d items: %.1f s; the item tables' indexes %.0f MB -> %.0f MB\n",
                bench::Items(), took.wallMs / 1000, sizeBefore, ServerMegaBytes(conninfo, indexes));
  }
  Connection server(StoreLocation{"", conninfo});
  const std::vector<Figures> after = SearchAll(server, settings, "index");
  for (size_t i = 0; i < before.size() && i < after.size(); ++i)
    if (before[i].found != after[i].found) std::printf("search %zu: COUNTS DIFFER %d %d\n", i, before[i].found, after[i].found);
  std::printf("10,000 inserts through append/post with the index: %.0f ms (wall)\n",
              bench::InsertItems(server, 10000).wallMs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bench::TakeItemsOption(argc, argv);
  const std::string serverArgument = bench::ServerArgument(argc, argv);
  bool scans = true;
  if (argc > 1 && std::strcmp(argv[1], "--no-scan") == 0) {
    scans = false;
    --argc;
    ++argv;
  }
  const std::string shipped = bench::ShippedDatabase();
  const std::string filled = argc > 1 ? argv[1] : bench::FilledDatabase();
  bench::EnsureFilled(shipped, filled);
  const std::string stem = filled.substr(0, filled.rfind(".mdb"));
  const std::string scanCopy = stem + "-scan.mdb", indexCopy = stem + "-index.mdb";
  const std::string home = stem + "-search-home/";
  fs::create_directories(home + "image");
  SetProgramFolder(home);
  SetFixedNow(bench::FillNow());
  if (!serverArgument.empty()) return OnServer(serverArgument, filled, scans);

  if (!fs::exists(indexCopy)) {
    bench::CopyDatabase(filled, indexCopy);
    const double sizeBefore = MegaBytes(indexCopy);
    Connection db(indexCopy);
    int lastTenth = -1;
    const bench::Took took = bench::Time([&] {
                        UpgradeSchema(db, {}, [&](std::int64_t done, std::int64_t total) {
                          const int tenth = total ? static_cast<int>(done * 10 / total) : 10;
                          if (tenth != lastTenth) std::printf("  index build %d%%\n", tenth * 10);
                          lastTenth = tenth;
                          std::fflush(stdout);
                        });
                      });
    sqlite3_wal_checkpoint_v2(db.Handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    std::printf("schema upgrade with the index build of %d items: %.1f s (CPU %.1f s); file %.0f MB -> %.0f MB (+%.0f%%)\n",
                bench::Items(), took.wallMs / 1000, took.cpuMs / 1000, sizeBefore, MegaBytes(indexCopy),
                100 * (MegaBytes(indexCopy) / sizeBefore - 1));
  } else {
    std::printf("%s exists: the index build is not timed again (remove it to time it)\n", indexCopy.c_str());
    Connection db(indexCopy);  // brought to this build's layout, as the client does at start
    UpgradeSchema(db, {}, {});
  }
  if (scans && !fs::exists(scanCopy)) {
    bench::CopyDatabase(filled, scanCopy);
    bench::WithoutFulltext(scanCopy);
  }

  PageSettings settings;
  settings.productName = "Vesko新闻定制"_gbk;
  settings.useProxy = true;
  const auto& words = kWords;
  const auto& scopes = kScopes;

  std::printf("%d items; CPU ms: forum-style count | page 1 (200 rows) | overview with the filter; rows counted\n",
              bench::Items());
  std::unique_ptr<Connection> scan = scans ? std::make_unique<Connection>(scanCopy) : nullptr;
  Connection indexed(indexCopy);
  // The same inserts on the fresh connection, before any search: whether the searches
  // leave the connection slower to write.
  std::printf("10,000 inserts through append/post (CPU) with the index and counts, before the searches: %.0f ms\n",
              bench::InsertItems(indexed, 10000).cpuMs);
  for (const auto& scope : scopes)
    for (const auto& word : words)
      for (int days : {0, 3}) {
        char what[160];
        std::snprintf(what, sizeof what, "%s, %s (%s), %s", scope.what, word.what, word.text,
                      days ? "last 3 days" : "whole archive");
        const Figures after = Search(indexed, settings, word, scope, days);
        std::printf("%-58s index %8.1f %8.1f %8.1f  rows %7d", what, after.count, after.page, after.overview,
                    after.found);
        if (scan) {
          const Figures before = Search(*scan, settings, word, scope, days);
          std::printf("   | scan %8.1f %8.1f %8.1f  rows %7d%s", before.count, before.page, before.overview,
                      before.found, before.found == after.found ? "" : "  (COUNTS DIFFER)");
        }
        std::printf("\n");
        std::fflush(stdout);
      }
  std::printf("10,000 inserts through append/post (CPU), after the searches: with the index and counts %.0f ms", bench::InsertItems(indexed, 10000).cpuMs);
  if (scan) std::printf(", without %.0f ms", bench::InsertItems(*scan, 10000).cpuMs);
  std::printf("\n");
  // The cost of keeping the index and the counts, each side as the first writes of a
  // fresh connection: a fresh copy of the filled file (no index, no counts) against
  // the figure of the upgraded copy before the searches (the scan copy above has been
  // searched, and the upgraded one has written and deleted items by then).
  const std::string plainCopy = stem + "-plain.mdb";
  bench::CopyDatabase(filled, plainCopy);
  bench::WithoutFulltext(plainCopy);
  {
    Connection plain(plainCopy);
    std::printf("10,000 inserts through append/post (CPU) on a fresh copy without the index and counts: %.0f ms\n",
                bench::InsertItems(plain, 10000).cpuMs);
  }
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(plainCopy + suffix);
  return 0;
}
