// What writing an item costs with the full-text index, now that the index work is
// taken off the insert: an insert only lists the item as pending, and the writer
// indexes the pending items in batches of its own. On copies of the filled file:
//   - 10,000 inserts through append/post with the index (the items left pending);
//   - the same on a copy with the kept counts but no index, and on a copy with
//     neither (as an older build left the file);
//   - the same with each item indexed in its insert's transaction, as the earlier
//     triggers did (for comparison; the trigger reads the item back through the
//     index's view);
//   - 10,000 inserts indexed afterwards in batches of 10, 100 and 1,000: the CPU of
//     the batches per item.
// CPU ms of the thread (the machine is shared; wall times swing with the load).
//
//   bench_pending_index_bench [--items N] [--inserts N] [filled news.mdb]
// The copies are made beside the filled file (<stem>-pending*.mdb) and removed at the end.
// --inserts: another number of inserts than 10,000 (a run under callgrind, whose counts
// of instructions do not swing with the machine's load, takes fewer).
#include <sqlite3.h>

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

void Exec(Connection& db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db.Handle(), sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", err ? err : "?", sql);
    std::exit(1);
  }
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
  // The first configuration measured pays the process's warm-up (measured first, the
  // pending inserts came out 20-30 % above the counts alone; measured after them, even):
  // the counts alone go first, the reference the index is compared with.
  const std::string counts = stem + "-pending-counts.mdb";
  bench::CopyDatabase(filled, counts);
  {
    Connection db(counts);
    UpgradeSchema(db, {}, {});
    Exec(db, "drop trigger newstab_fts_insert");
    Exec(db, "drop trigger newstab_fts_delete");
    Exec(db, "drop trigger newstab_fts_update");
    std::printf("  with the kept counts, no index:                     %8.0f\n", Inserts(db));
  }
  Remove(counts);

  const std::string indexed = stem + "-pending.mdb";
  bench::CopyDatabase(filled, indexed);
  {
    Connection db(indexed);
    UpgradeSchema(db, {}, {});  // the index, with its pending items
    std::printf("  with the index, the items left pending:             %8.0f\n", Inserts(db));
    // Batches: the inserts first, then the pending items indexed batch by batch.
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
      std::printf("  indexing them in batches of %4d: %8.0f ms, %.3f ms per item\n", batch, ms, ms / g_inserts);
    }
    // The earlier triggers: each item indexed in its insert's transaction, and taken
    // out of the index as it is deleted.
    Exec(db, "drop trigger newstab_fts_insert");
    Exec(db, "drop trigger newstab_fts_delete");
    Exec(db, "create trigger newstab_fts_insert after insert on newstab begin insert into "
             "newstab_fts(rowid,bt,title,nrzy,source,newstype,itemday) select id,bt,title,nrzy,source,newstype,itemday "
             "from newstab_fts_items where id=new.id; end");
    Exec(db, "create trigger newstab_fts_delete before delete on newstab begin insert into "
             "newstab_fts(newstab_fts,rowid,bt,title,nrzy,source,newstype,itemday) select 'delete',id,bt,title,nrzy,"
             "source,newstype,itemday from newstab_fts_items where id=old.id; end");
    // (The items written are indexed already: the mark moves past them.)
    std::vector<bench::Took> runs;
    for (int r = 0; r < 3; ++r)
      runs.push_back(bench::InsertItems(
          db, g_inserts, [&] { Exec(db, "update newstab_fts_upto set id=(select max(id) from newstab)"); }));
    std::printf("  with the index, each item indexed as it is written: %8.0f\n", bench::Median(runs).cpuMs);
  }
  Remove(indexed);

  const std::string plain = stem + "-pending-plain.mdb";
  bench::CopyDatabase(filled, plain);
  bench::WithoutFulltext(plain);
  {
    Connection db(plain);
    std::printf("  without the index and the counts:                   %8.0f\n", Inserts(db));
  }
  Remove(plain);
  fs::remove_all(home);
  return 0;
}
