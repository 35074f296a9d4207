// What writing an item costs with the full-text index and the kept counts, now that
// both are taken off the insert: an insert only lists the item as pending (by its id
// alone), and the writer takes the pending items into the index and the counts in
// batches of its own. On copies of the filled file:
//   - 10,000 inserts through append/post with the index and the counts (the items
//     left pending), and the same on a copy with neither (as an older build left the
//     file);
//   - 10,000 inserts taken in afterwards in batches of 10, 100 and 1,000: the CPU of
//     the batches per item.
// CPU ms of the thread (the machine is shared; wall times swing with the load).
//
//   bench_pending_index_bench [--items N] [--inserts N] [filled news.mdb]
// The copies are made beside the filled file (<stem>-pending*.mdb) and removed at the
// end; give a copy of the filled file of your own where others measure on the shared one.
// --inserts: another number of inserts than 10,000 (a run under callgrind, whose counts
// of instructions do not swing with the machine's load, takes fewer; the inserts alone,
// one dump per round: valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect='bench::InsertItems*lambda*' --dump-after='bench::InsertItems(*').
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/bench_database.h"
#include "bench/support/item_inserts.h"
#include "bench/support/timing.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/store/fulltext_schema.h"
#include "common/store/upgrade_schema.h"

namespace fs = std::filesystem;

namespace {

void Remove(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
}

int g_inserts = 10000;

// The median of three runs of the inserts, each on the connection as it is.
double Inserts(Connection& db) {
  std::vector<bench::Took> runs;
  for (int r = 0; r < 3; ++r) runs.push_back(bench::InsertItems(db, g_inserts, [&] { IndexAllPendingItems(db); }));
  return bench::Median(runs).cpuMs;
}

}  // namespace

int main(int argc, char** argv) {
  bench::TakeItemsOption(argc, argv);
  if (argc > 2 && std::string(argv[1]) == "--inserts") {
    g_inserts = std::max(1, std::atoi(argv[2]));
    argc -= 2;
    argv += 2;
  }
  const std::string shipped = bench::ShippedDatabase();
  const std::string filled = argc > 1 ? argv[1] : bench::FilledDatabase();
  bench::EnsureFilled(shipped, filled);
  const std::string stem = filled.substr(0, filled.rfind(".mdb"));
  const std::string home = stem + "-pending-home/";
  fs::create_directories(home + "image");
  SetProgramFolder(home);
  SetFixedNow(bench::FillNow());

  std::printf("%d items; CPU ms of %d inserts through append/post (median of 3)\n", bench::Items(), g_inserts);
  // The first inserts of the process pay its warm-up: one round is run and not counted.
  const std::string indexed = stem + "-pending.mdb";
  bench::CopyDatabase(filled, indexed);
  {
    Connection db(indexed);
    UpgradeSchema(db, {}, {});  // the index and the counts, with their pending items
    IndexAllPendingItems(db);
    bench::InsertItems(db, g_inserts, [&] { IndexAllPendingItems(db); });
    std::printf("  with the index and the counts, the items left pending: %8.0f\n", Inserts(db));
    // Batches: the inserts first, then the pending items taken in batch by batch.
    for (int batch : {10, 100, 1000}) {
      std::vector<bench::Took> runs;
      for (int r = 0; r < 3; ++r)
        bench::InsertItems(db, g_inserts, [&] {
          runs.push_back(bench::Time([&] {
            while (IndexPendingItems(db, "newstab", batch) > 0) {
            }
          }));
        });
      const double ms = bench::Median(runs).cpuMs;
      std::printf("  taking them in, batches of %4d: %8.0f ms, %.3f ms per item\n", batch, ms, ms / g_inserts);
    }
  }
  Remove(indexed);

  const std::string plain = stem + "-pending-plain.mdb";
  bench::CopyDatabase(filled, plain);
  bench::WithoutFulltext(plain);
  {
    Connection db(plain);
    std::printf("  without the index and the counts:                      %8.0f\n", Inserts(db));
  }
  Remove(plain);
  fs::remove_all(home);
  return 0;
}
