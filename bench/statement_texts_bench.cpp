// What a long run's state writes cost one connection: 20,000 writes of a collectstate
// row (as the host and engine states are written) and of the heartbeat, in three forms:
//   bound      the row's values bound, one text (WriteCollectState)
//   inlined    the values written into the text, each text met once (the heartbeat)
//   inlined2   the same texts each run twice, so that the connection keeps every one
//              with its translation, as it kept every text before it waited for a
//              second use (the cache is cleared at 4,096 entries)
// Prints the heap in use (mallinfo2) every 2,000 writes and the time per write. Runs on
// a fresh copy of the shipped news.mdb; no lock needed (no collector, no shared file).
//   bench/bench_statement_texts_bench [writes=20000]
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/bench_database.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/util/collect_state.h"

namespace {

double HeapMb() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

void Run(const char* form, int writes) {
  const std::string folder = bench::FreshProgramFolder("newsdesk-statement-texts-bench") + "/";
  Connection db(folder + "news.mdb");
  WriteCollectState(db, {"host", "warm.example", "ok", ""});  // the catalogue read once
  const double heapAtStart = HeapMb();
  const auto start = std::chrono::steady_clock::now();
  const std::string mode = form;
  DateTime at = DateTime::FromParts(2026, 12, 13, 8, 0, 0);
  std::printf("%-9s", form);
  for (int n = 1; n <= writes; ++n) {
    at = at.AddSeconds(1);
    const std::string detail = "第"_gbk + std::to_string(n) + "次失败"_gbk;
    if (mode == "bound") {
      SetFixedNow(at);
      WriteCollectState(db, {"host", "news.example.com", "failing", detail});
    } else {
      const std::string text = "update collectstate set state='failing',detail=" + Q(detail) +
                               ",dt=" + JetDate(at) + " where kind='host' and name='news.example.com'";
      db.Execute(text);
      if (mode == "inlined2") db.Execute(text);
      db.Execute("update cjzt set lastdt='" + FormatDateTimeFull(at) + "'");
    }
    if (n % 2000 == 0) std::printf(" %5.2f", HeapMb() - heapAtStart);
  }
  ClearFixedNow();
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  std::printf("  MB more heap; %.0f us a write\n", us / writes);
}

}  // namespace

int main(int argc, char** argv) {
  const int writes = argc > 1 ? std::atoi(argv[1]) : 20000;
  std::printf("heap in use beyond the start, every 2,000 writes (MB):\n");
  for (const char* form : {"bound", "inlined", "inlined2"}) Run(form, writes);
  return 0;
}
