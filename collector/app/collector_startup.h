#pragma once
// Start-up of the collector apart from its window: the log, the settings
// snapshot, the purge of expired items and the start of the lines.
#include <memory>
#include <string>

#include "collector/admission/collector_settings.h"
#include "common/store/connection.h"

enum class StartupOutcome {
  Ready,             // snapshot taken, window connection open
  MissingDatabase,   // news.mdb is not in the program folder: show "丢失文件:news.mdb!" and end
  DatabaseFailed,    // news.mdb or its settings cannot be opened: end
  DamagedDatabase,   // news.mdb is damaged: refused with a line in server.log, end
};

struct StartupResult {
  StartupOutcome outcome = StartupOutcome::DatabaseFailed;
  CollectorSettings settings;
  bool settingsRead = false;                 // the settings row was read (then the purge runs)
  std::unique_ptr<Connection> connection;    // the window's connection (user-interface thread only)
};

// Recreates server.log ("启动:"), reads news.ini, "进入初始化:", opens news.mdb, takes the
// settings snapshot and the filter list ("生成过滤词:"). Does not start any thread.
StartupResult InitialiseCollector();

// The line that says the collector will not work on a damaged file (server.log
// and the standard error output).
void RefuseDamagedDatabase();

// Installs the snapshot for the lines and the page fetches (proxy).
void ApplySettings(const CollectorSettings& settings);

// The start-up purge on a connection of its own; stops silently at the first failure.
void PurgeOldItems(Connection& db, int days);
// The purge of a collector's start: on a file at every start; on a server by the
// first collector to start that day (the others share its store).
void StartupPurge(Connection& db, int days);
// StartupPurge on a detached thread of its own.
void StartPurgeThread(int days);

// Starts the lines in their fixed order, one server.log line before each.
void StartAllLines();
