// The collector's start-up purge on a large file started many times a day: each
// start deletes what aged past the kept days since the last (and merges the
// full-text index after a delete of many), on a copy of the filled file.
//
// Starts at 08:00 and then every `gap` minutes (default 60) until 18:00, the clock
// fixed at each; for each: wall and CPU ms, bytes written, the items deleted, and
// beside it what the purge's read of the items of disabled keywords costs (the first
// batch of its delete, which the purge ran at every start before it checked the
// kept counts) against that check.
//
//   bench_startup_purge_bench [filled file] [work folder] [days kept] [gap minutes]
// The filled file is only read (copied once into the work folder, default
// /tmp/startup-purge-bench, left for a second run); "days kept" sets sysset.days in
// the copy (the filled file's items lie in the 30 days before 2026-12-01 12:00).
// Run with NEWSDESK_PACE=0 so the pauses between batches do not count.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/bench_database.h"
#include "bench/support/timing.h"
#include "bench/support/written_bytes.h"
#include "collector/app/collector_startup.h"
#include "common/store/purge_due.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"

namespace fs = std::filesystem;

namespace {

long long Items(Connection& db) {
  return db.Open("select count(1) as n from newstab")["n"].AsInt() + db.Open("select count(1) as n from blogstab")["n"].AsInt();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string filled = argc > 1 ? argv[1] : bench::FilledDatabase();
  const std::string work = argc > 2 ? argv[2] : "/tmp/startup-purge-bench";
  const int days = argc > 3 ? std::atoi(argv[3]) : 0;
  const int gap = argc > 4 ? std::atoi(argv[4]) : 60;
  fs::create_directories(work);
  setenv("NEWSDESK_HOME", work.c_str(), 1);
  const std::string db = work + "/news.mdb";
  if (!fs::exists(db)) bench::CopyDatabase(filled, db);
  Connection c(db);
  if (days > 0) c.Execute("update sysset set days=" + std::to_string(days));
  const int keep = c.Open("select days from sysset")["days"].AsInt();
  std::printf("items %lld, days kept %d\n", Items(c), keep);
  std::printf("%-17s %10s %10s %10s %8s | %16s %16s\n", "start", "purge ms", "cpu ms", "MB written", "purged",
              "orphan read ms", "its check ms");
  for (int minute = 8 * 60; minute <= 18 * 60; minute += gap) {
    const DateTime now = DateTime::FromParts(2026, 12, 13, minute / 60, minute % 60);
    SetFixedNow(now);
    const bench::Took read = bench::Time([&] {
      c.Open("select top 1000 id from newstab where keyword not in (select keyword from keystrings where isvalid=true)");
    });
    const bench::Took check = bench::Time([&] { OrphanedItemsDue(c); });
    const long long before = Items(c);
    const long long w0 = bench::WrittenBytes();
    const bench::Took purge = bench::Time([&] { StartupPurge(c, keep); });
    const long long written = bench::WrittenBytes() - w0;
    std::printf("%-17s %10.0f %10.0f %10.1f %8lld | %7.0f (cpu %4.0f) %7.1f (cpu %4.1f)\n", FormatDateTime(now).c_str(),
                purge.wallMs, purge.cpuMs, written / 1048576.0, before - Items(c), read.wallMs, read.cpuMs,
                check.wallMs, check.cpuMs);
    std::fflush(stdout);
  }
  ClearFixedNow();
  return 0;
}
