// Moving a desk to a server: the filled file (1,000,000 items, or --items N) copied
// into an empty server database by the same code as 系统 → "迁移到服务器…", timed,
// with the rows per second and the rows of every table on both sides.
//
//   bench_migration_bench [--items N] --server=<libpq conninfo of an EMPTY database>
#include <cstdio>

#include "bench/support/bench_database.h"
#include "bench/support/server_database.h"
#include "bench/support/timing.h"
#include "common/core/gbk.h"
#include "common/store/store_migration.h"

int main(int argc, char** argv) {
  bench::TakeItemsOption(argc, argv);
  const std::string server = bench::ServerArgument(argc, argv);
  if (server.empty()) {
    std::fprintf(stderr, "usage: %s [--items N] --server=<conninfo of an empty database>\n", argv[0]);
    return 2;
  }
  const std::string path = bench::FilledDatabase();
  bench::EnsureFilled(bench::ShippedDatabase(), path);
  MigrationResult result;
  try {
    const bench::Took took = bench::Time([&] { result = MigrateToServer(path, server); });
    std::int64_t rows = 0;
    for (const auto& t : result.tables) {
      rows += t.fileRows;
      std::printf("%-14s file %9lld  server %9lld%s\n", t.name.c_str(), static_cast<long long>(t.fileRows),
                  static_cast<long long>(t.serverRows), t.fileRows == t.serverRows ? "" : "  (DIFFER)");
    }
    std::printf("migrated %lld rows in %.1f s wall (%.1f s CPU of this thread): %.0f rows/s\n",
                static_cast<long long>(rows), took.wallMs / 1000, took.cpuMs / 1000, rows / (took.wallMs / 1000));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "migration failed: %s\n", GbkToUtf8(e.what()).c_str());
    return 1;
  }
  return 0;
}
