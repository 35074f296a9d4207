#pragma once
// Building an index of ours on a server while the team goes on writing. A plain
// CREATE INDEX holds back every insert, update and delete of its table until it ends
// (over a million items more than a minute); built CONCURRENTLY, the collectors and
// desks write on meanwhile, and the server uses the index only once it is whole (it
// marks it valid then). One program builds at a time: it holds the server's advisory
// lock kIndexBuildLock, and another that starts meanwhile goes on without the index.
// A build that breaks off (its program ended, the server went away) leaves the index
// invalid; the next build drops it and begins again.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Connection;

// The advisory lock (pg_try_advisory_lock) of the program that builds indexes.
inline constexpr const char* kIndexBuildLock = "20130903";

// The lock, held while the object lives. It is the session's: a program that dies
// lets it go with its connection.
class IndexBuildLock {
 public:
  // Tries once; Held() says whether it was free. Throws StoreError.
  explicit IndexBuildLock(Connection& db);
  ~IndexBuildLock();
  IndexBuildLock(const IndexBuildLock&) = delete;
  IndexBuildLock& operator=(const IndexBuildLock&) = delete;
  bool Held() const { return held_; }

 private:
  Connection& db_;
  bool held_ = false;
};

// How far the builds have come: done of total (the file's index build tells its
// progress so too).
using IndexBuildProgress = std::function<void(std::int64_t done, std::int64_t total)>;

struct ConcurrentBuild {
  std::string name;   // the index
  std::string table;  // its table
  std::string body;   // what follows "on <table>" (UTF-8, the server's dialect)
};

// How far one build has come, read from the server's report of it
// (pg_stat_progress_create_index): nine tenths of `span` for the reading of the table
// that builds the index, the last tenth for the reading that adds what was written
// meanwhile.
std::int64_t BuildDone(const std::string& phase, std::int64_t blocksTotal, std::int64_t blocksDone,
                       std::int64_t span);

// Builds each of `builds` in turn, CONCURRENTLY, on a second connection to db's
// server (an invalid index of the name, left by a broken-off build, is dropped first);
// meanwhile reads the server's report of the build on `db` four times a second and
// tells `progress` on this thread (done of total over all of them, by the tables'
// sizes). A build that fails drops what it left where it can and the next goes on.
// Call it holding IndexBuildLock, outside a transaction. Returns the indexes built.
// Throws StoreError only when db's server is lost.
std::vector<std::string> BuildConcurrently(Connection& db, const std::vector<ConcurrentBuild>& builds,
                                           const IndexBuildProgress& progress);
