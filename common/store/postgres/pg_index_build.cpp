#include "common/store/postgres/pg_index_build.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/store_location.h"

namespace {

void Run(Connection& db, const std::string& utf8) { db.Execute(Utf8ToGbk(utf8)); }

// The reports of the server are read this often while a build runs.
constexpr auto kReportEvery = std::chrono::milliseconds(250);

// What the build on the second connection tells the thread that waits for it.
struct Builder {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::int64_t pid = 0;  // the server process that builds
  std::string error;     // "" when it built the index
};

void Build(const std::string& conninfo, const ConcurrentBuild& build, Builder& into) {
  std::string error;
  try {
    Connection builder(StoreLocation{"", conninfo});
    {
      const std::int64_t pid = builder.Open("select pg_backend_pid()").FieldAt(0).AsInt64();
      std::lock_guard<std::mutex> hold(into.mutex);
      into.pid = pid;
    }
    // The build gathers the index in this memory before writing it: more of it, fewer
    // passes (the server's default is 64 MB). For this connection alone.
    Run(builder, "set maintenance_work_mem = '256MB'");
    Run(builder, "create index concurrently " + build.name + " on " + build.table + " " + build.body);
  } catch (const std::exception& e) {
    error = e.what();
    if (error.empty()) error = "?";
  }
  std::lock_guard<std::mutex> hold(into.mutex);
  into.error = error;
  into.done = true;
  into.ended.notify_all();
}

// The server's size of `table` in blocks (at least 1).
std::int64_t Blocks(Connection& db, const std::string& table) {
  const std::int64_t blocks =
      db.Open("select pg_relation_size('" + table + "') / current_setting('block_size')::bigint").FieldAt(0).AsInt64();
  return std::max<std::int64_t>(blocks, 1);
}

// One build, while `db` reads how far it has come; true when the index was built.
bool BuildOne(Connection& db, const ConcurrentBuild& build, std::int64_t before, std::int64_t span,
              std::int64_t total, const IndexBuildProgress& progress) {
  Builder builder;
  std::thread thread(Build, db.ServerConninfo(), std::cref(build), std::ref(builder));
  std::int64_t told = before;
  std::string lost;  // db's server went away while the build ran
  std::unique_lock<std::mutex> hold(builder.mutex);
  while (!builder.ended.wait_for(hold, kReportEvery, [&] { return builder.done; })) {
    const std::int64_t pid = builder.pid;
    if (!progress || pid == 0 || !lost.empty()) continue;
    hold.unlock();
    try {
      auto report = db.Open("select phase, blocks_total, blocks_done from pg_stat_progress_create_index where pid=" +
                            std::to_string(pid));
      if (!report.Eof()) {
        const std::int64_t now = before + BuildDone(report.FieldAt(0).AsString(), report.FieldAt(1).AsInt64(),
                                                    report.FieldAt(2).AsInt64(), span);
        if (now > told) progress(told = now, total);
      }
    } catch (const StoreError& e) {
      if (e.ConnectionLost()) lost = e.what();
    }
    hold.lock();
  }
  hold.unlock();
  thread.join();
  if (!lost.empty()) throw StoreError(lost, StoreError::Kind::ConnectionLost);
  if (builder.error.empty()) return true;
  // What the failed build left (an invalid index) is dropped; where that fails too,
  // the next build drops it.
  try {
    Run(db, "drop index concurrently if exists " + build.name);
  } catch (const StoreError& e) {
    if (e.ConnectionLost()) throw;
  }
  return false;
}

}  // namespace

IndexBuildLock::IndexBuildLock(Connection& db) : db_(db) {
  held_ = db.Open(std::string("select pg_try_advisory_lock(") + kIndexBuildLock + ")").FieldAt(0).AsBool();
}

IndexBuildLock::~IndexBuildLock() {
  if (!held_) return;
  try {
    db_.Execute(std::string("select pg_advisory_unlock(") + kIndexBuildLock + ")");
  } catch (const StoreError&) {
    // a lost connection has let the lock go
  }
}

std::int64_t BuildDone(const std::string& phase, std::int64_t blocksTotal, std::int64_t blocksDone,
                       std::int64_t span) {
  const std::int64_t build = span * 9 / 10;
  const auto part = [&](std::int64_t of) {
    return blocksTotal > 0 ? of * std::clamp<std::int64_t>(blocksDone, 0, blocksTotal) / blocksTotal : 0;
  };
  // An access method without phases of its own (GIN) says "building index" alone
  // while it reads the table and builds.
  if (phase == "building index" || phase.rfind("building index: scanning table", 0) == 0) return part(build);
  if (phase.rfind("index validation: scanning table", 0) == 0) return build + part(span - build);
  if (phase.rfind("building index", 0) == 0 || phase == "waiting for writers before validation" ||
      phase.rfind("index validation", 0) == 0)
    return build;
  if (phase.rfind("waiting for old snapshots", 0) == 0 || phase.rfind("waiting for readers", 0) == 0) return span;
  return 0;  // initializing, waiting for the writers of the moment before the build
}

std::vector<std::string> BuildConcurrently(Connection& db, const std::vector<ConcurrentBuild>& builds,
                                           const IndexBuildProgress& progress) {
  std::vector<std::int64_t> spans;
  std::int64_t total = 0;
  for (const auto& build : builds) {
    spans.push_back(Blocks(db, build.table) * 10);
    total += spans.back();
  }
  std::vector<std::string> built;
  std::int64_t before = 0;
  for (size_t i = 0; i < builds.size(); ++i) {
    Run(db, "drop index concurrently if exists " + builds[i].name);  // a broken-off build's
    if (progress) progress(before, total);
    if (BuildOne(db, builds[i], before, spans[i], total, progress)) built.push_back(builds[i].name);
    before += spans[i];
  }
  if (progress && !builds.empty()) progress(total, total);
  return built;
}
