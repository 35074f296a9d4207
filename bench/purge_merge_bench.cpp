// What a purge of 10,000 items leaves the writers of the file, and what tidying the
// full-text index in steps afterwards costs and gives back.
//
// On a copy of the 1,000,000-item file brought to this build's layout: 1,000 inserts
// through append/post (CPU), a purge of the 10,000 oldest items in the purges'
// batches, then 3 x 1,000 inserts again: once as the purge leaves the index, once
// after the index's merge in steps (its total time, its number of steps and the
// longest single step, each of which holds the write lock). A third copy deletes the
// 10,000 items in one statement (one transaction), then merges. Two more copies
// store 10,000 items and delete them again in one statement, as the search bench
// does, without and with the merge.
//
// usage: bench_purge_merge_bench [filled file] [work folder]
// Run with NEWSDESK_PACE=0 so the pauses between steps do not count in the total.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_database.h"
#include "bench/support/item_inserts.h"
#include "bench/support/timing.h"
#include "common/store/batched_delete.h"
#include "common/store/connection.h"
#include "common/store/fulltext_upkeep.h"
#include "common/store/upgrade_schema.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPurged = 10000;
constexpr int kInserts = 1000;

// The purge: the 10,000 items stored first, as a purge of expired items takes them.
std::string OldestItems(Connection& db) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db.Handle(), "select id from newstab order by id limit 1 offset ?1", -1, &st, nullptr);
  sqlite3_bind_int(st, 1, kPurged - 1);
  const std::int64_t last = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  sqlite3_finalize(st);
  return std::to_string(last);
}

// The purges' own batches of a delete, without the tidying that DeleteInBatches adds.
void DeleteInPlainBatches(Connection& db, const std::string& where) {
  const std::string batch = "delete from newstab where id in (select top " + std::to_string(kDeleteBatchRows) +
                            " id from newstab where " + where + ")";
  while (db.Execute(batch) >= kDeleteBatchRows) {
  }
}

void Inserts(Connection& db, const char* when) {
  std::printf("  %d inserts (CPU ms) %s:", kInserts, when);
  for (int round = 0; round < 3; ++round) std::printf(" %.0f", bench::InsertItems(db, kInserts).cpuMs);
  std::printf("\n");
  std::fflush(stdout);
}

void Merge(Connection& db) {
  std::vector<std::chrono::steady_clock::time_point> starts;
  db.SetStatementObserver([&](std::string_view sql) {
    if (sql.find("'merge'") != std::string_view::npos) starts.push_back(std::chrono::steady_clock::now());
  });
  FulltextMergeSteps steps;
  const bench::Took took = bench::Time([&] { steps = MergeFulltextInSteps(db, "newstab"); });
  starts.push_back(std::chrono::steady_clock::now());
  db.SetStatementObserver(nullptr);
  double longest = 0;
  for (size_t i = 0; i + 1 < starts.size(); ++i)
    longest = std::max(longest, std::chrono::duration<double, std::milli>(starts[i + 1] - starts[i]).count());
  std::printf("  merge in steps of %d pages: %d steps%s, %.0f ms wall, %.0f ms CPU, longest step %.1f ms\n",
              kMergeStepPages, steps.steps, steps.done ? "" : " (NOT DONE)", took.wallMs, took.cpuMs, longest);
  std::fflush(stdout);
}

enum class Purge { Batches, BatchesThenMerge, OneStatementThenMerge, NewestInOneStatement, NewestThenMerge };

void Run(const std::string& upgraded, const std::string& copy, Purge purge, const char* title) {
  bench::CopyDatabase(upgraded, copy);
  std::printf("%s\n", title);
  {
    Connection db(copy);
    Inserts(db, "before the purge");
    const std::string where = "id<=" + OldestItems(db);
    const bench::Took del = bench::Time([&] {
      if (purge == Purge::NewestInOneStatement || purge == Purge::NewestThenMerge)
        bench::InsertItems(db, kPurged);  // and their delete in one statement
      else if (purge == Purge::OneStatementThenMerge)
        db.Execute("delete from newstab where " + where);
      else
        DeleteInPlainBatches(db, where);
    });
    std::printf("  purge of %d items: %.0f ms wall\n", kPurged, del.wallMs);
    if (purge != Purge::Batches && purge != Purge::NewestInOneStatement) Merge(db);
    Inserts(db, "after");
  }
  fs::remove(copy);
  fs::remove(copy + "-wal");
  fs::remove(copy + "-shm");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string filled = argc > 1 ? argv[1] : bench::FilledDatabase();
  const fs::path work = argc > 2 ? argv[2] : "/tmp/ft-purge-merge";
  fs::create_directories(work);
  const std::string upgraded = (work / "upgraded.mdb").string();
  if (!fs::exists(upgraded)) {
    bench::CopyDatabase(filled, upgraded);
    Connection db(upgraded);
    const bench::Took took = bench::Time([&] { UpgradeSchema(db, {}, {}); });
    sqlite3_wal_checkpoint_v2(db.Handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    std::printf("copy brought to this build's layout in %.1f s\n", took.wallMs / 1000);
  }
  const std::string copy = (work / "run.mdb").string();
  Run(upgraded, copy, Purge::NewestInOneStatement,
      "10,000 inserts, then their delete in one statement, index left as the delete leaves it:");
  Run(upgraded, copy, Purge::NewestThenMerge, "10,000 inserts, then their delete in one statement, then the merge:");
  if (argc > 3) return 0;  // only those
  Run(upgraded, copy, Purge::Batches, "purge in batches, index left as the purge leaves it:");
  Run(upgraded, copy, Purge::BatchesThenMerge, "purge in batches, then the merge in steps:");
  Run(upgraded, copy, Purge::OneStatementThenMerge, "purge in one statement, then the merge in steps:");
  return 0;
}
