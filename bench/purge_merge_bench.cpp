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
// A fourth argument sets the pages of a step of the whole index's merge (negative).
// A third argument runs the two copies of 10,000 inserts and their delete alone;
// under valgrind --tool=callgrind --instr-atstart=no the first 1,000 inserts before
// and after are counted, each in a dump of its own.
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(label)
#endif

#include "bench/support/bench_database.h"
#include "bench/support/item_inserts.h"
#include "bench/support/timing.h"
#include "common/core/gbk.h"
#include "common/store/batched_delete.h"
#include "common/store/connection.h"
#include "common/store/fulltext_upkeep.h"
#include "common/store/upgrade_schema.h"

namespace fs = std::filesystem;

namespace {

int wholeStepPages = kMergeStepPages;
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

// 1,000 items through append/post as bench::InsertItems stores them, then their
// delete; the CPU time of the inserts alone. Under valgrind --tool=callgrind
// --instr-atstart=no, the inserts of a `counted` round are counted, in a dump of their own.
double InsertRound(Connection& db, const char* counted, int count = kInserts, bool keep = false) {
  const Value top = db.Scalar("select max(id) from newstab");
  const std::int64_t before = top.isInteger() ? std::get<std::int64_t>(top.raw()) : 0;
  if (counted) {
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
  }
  const bench::Took took = bench::Time([&] {
    for (int i = 0; i < count; ++i) {
      Recordset rs = db.Open(
          "select id,keyid,keyword,title,dtime,nrzy,url,source,cjdate,nr,zt,newstype,userdefine,bt   from newstab "
          "where 1=2");
      rs.Append();
      rs.Set("keyword", Utf8ToGbk(bench::Keyword(1, 1)));
      rs.Set("title", Utf8ToGbk("插入的标题，市场调查 ") + std::to_string(i));
      rs.Set("bt", Utf8ToGbk("插入的标题，市场调查 ") + std::to_string(i));
      rs.Set("nrzy", Utf8ToGbk("插入的摘要：专家表示今年市场价格上涨，消费者信心增长。"));
      rs.Set("source", Utf8ToGbk("新浪网"));
      rs.Set("dtime", Value(bench::FillNow()));
      rs.Set("url", "http://insert.example.com/" + std::to_string(i));
      rs.Set("newstype", Utf8ToGbk("新闻"));
      rs.Post();
    }
  });
  if (counted) {
    CALLGRIND_DUMP_STATS_AT(counted);
    CALLGRIND_STOP_INSTRUMENTATION;
  }
  if (!keep) db.Execute("delete from newstab where id>" + std::to_string(before));
  return took.cpuMs;
}

void Inserts(Connection& db, const char* when) {
  std::printf("  %d inserts (CPU ms) %s:", kInserts, when);
  for (int round = 0; round < 3; ++round) std::printf(" %.0f", InsertRound(db, round == 0 ? when : nullptr));
  std::printf("\n");
  std::fflush(stdout);
}

void Merge(Connection& db, int stepPages) {
  std::vector<std::chrono::steady_clock::time_point> starts;
  db.SetStatementObserver([&](std::string_view sql) {
    if (sql.find("'merge'") != std::string_view::npos) starts.push_back(std::chrono::steady_clock::now());
  });
  FulltextMergeSteps steps;
  const bench::Took took = bench::Time([&] { steps = MergeFulltextInSteps(db, "newstab", stepPages); });
  starts.push_back(std::chrono::steady_clock::now());
  db.SetStatementObserver(nullptr);
  double longest = 0;
  for (size_t i = 0; i + 1 < starts.size(); ++i)
    longest = std::max(longest, std::chrono::duration<double, std::milli>(starts[i + 1] - starts[i]).count());
  std::printf("  merge in steps of %d pages: %d steps%s, %.0f ms wall, %.0f ms CPU, longest step %.1f ms\n",
              stepPages, steps.steps, steps.done ? "" : " (NOT DONE)", took.wallMs, took.cpuMs, longest);
  std::fflush(stdout);
}

enum class Purge {
  Batches,
  BatchesThenMerge,
  OneStatementThenMerge,
  NewestKept,  // 10,000 inserts kept: the figure to come back to
  NewestInOneStatement,
  NewestThenMerge,
  NewestThenPendingMerge
};

void Run(const std::string& upgraded, const std::string& copy, Purge purge, const char* title) {
  bench::CopyDatabase(upgraded, copy);
  std::printf("%s\n", title);
  {
    Connection db(copy);
    Inserts(db, "before the purge");
    const std::string where = "id<=" + OldestItems(db);
    const bench::Took del = bench::Time([&] {
      if (purge == Purge::NewestKept)
        InsertRound(db, nullptr, kPurged, true);
      else if (purge == Purge::NewestInOneStatement || purge == Purge::NewestThenMerge ||
               purge == Purge::NewestThenPendingMerge)
        InsertRound(db, nullptr, kPurged);  // and their delete in one statement
      else if (purge == Purge::OneStatementThenMerge)
        db.Execute("delete from newstab where " + where);
      else
        DeleteInPlainBatches(db, where);
    });
    std::printf("  the %d items' purge (or inserts and delete): %.0f ms wall\n", kPurged, del.wallMs);
    if (purge == Purge::NewestThenPendingMerge)
      Merge(db, -kMergeStepPages);
    else if (purge != Purge::Batches && purge != Purge::NewestInOneStatement && purge != Purge::NewestKept)
      Merge(db, wholeStepPages);
    Inserts(db, "after");
  }
  fs::remove(copy);
  fs::remove(copy + "-wal");
  fs::remove(copy + "-shm");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 4) wholeStepPages = std::atoi(argv[4]);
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
  Run(upgraded, copy, Purge::NewestKept, "10,000 inserts kept:");
  Run(upgraded, copy, Purge::NewestInOneStatement,
      "10,000 inserts, then their delete in one statement, index left as the delete leaves it:");
  Run(upgraded, copy, Purge::NewestThenPendingMerge,
      "10,000 inserts, then their delete in one statement, then the merge of what is under way:");
  Run(upgraded, copy, Purge::NewestThenMerge,
      "10,000 inserts, then their delete in one statement, then the merge of the whole index:");
  if (argc > 3) return 0;  // only those
  Run(upgraded, copy, Purge::Batches, "purge in batches, index left as the purge leaves it:");
  Run(upgraded, copy, Purge::BatchesThenMerge, "purge in batches, then the merge in steps:");
  Run(upgraded, copy, Purge::OneStatementThenMerge, "purge in one statement, then the merge in steps:");
  return 0;
}
