/*
 * Watches the store's error counters (disk full, damaged file, server lost) and compares each with
 * the value it last took as seen. A damaged file is final: after it, Tick does nothing. A full
 * disk and a lost server are two separate states, each with its own retry time. Both set
 * Collector().storeHalted, and hooks_.resume runs only when the state being left is the last one
 * still set. Every change of state goes to server.log and, through hooks_.tell, to the monitor
 * panes.
 */
#include "collector/app/store_watch.h"

#include <memory>

#include "collector/app/collector_state.h"
#include "collector/app/server_log.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/file_checks.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/store/file_health.h"
#include "common/store/server_reach.h"
#include "common/store/store_location.h"
#include "common/util/collect_state.h"
#include "common/util/disk_state.h"

std::string DiskFullLine(std::uint64_t freeBytes) {
  return DiskFullWords() + "：数据写不进磁盘（剩余 "_gbk + SizeText(freeBytes) + "），每分钟重试一次 "_gbk;
}

// The counters are taken at construction, so errors counted before the watch existed do not
// trigger any state.
StoreWatch::StoreWatch(Hooks hooks)
    : hooks_(std::move(hooks)),
      seenFull_(DiskFullErrors()),
      seenDamaged_(DamagedFileErrors()),
      seenLost_(ServerLostErrors()) {}

void StoreWatch::Tick(Connection* db, Clock::time_point now) {
  // Once damaged, nothing is checked again and the lines never resume.
  if (damaged_) return;
  if (DamagedFileErrors() != seenDamaged_) {
    damaged_ = true;
    Collector().storeHalted = true;
    const std::string line = "数据文件news.mdb已损坏，采集停止；请重新启动客户端，按提示恢复数据文件:"_gbk;
    ServerLog(line);
    hooks_.tell(line + FormatTime(Now()));
    return;
  }
  // The disk is checked before the server, and both states can be entered in the same tick.
  if (!full_ && DiskFullErrors() != seenFull_) EnterFull(db, now);
  if (full_ && now >= nextTry_) Retry(db, now);
  if (!lost_ && ServerLostErrors() != seenLost_) EnterLost(now);
  if (lost_ && now >= nextServerTry_) RetryServer(db, now);
}

void StoreWatch::EnterLost(Clock::time_point now) {
  lost_ = true;
  Collector().storeHalted = true;
  lostSince_ = FormatTime(Now());
  serverWait_ = kFirstServerRetry;
  // The first retry comes 1 s after the loss.
  nextServerTry_ = now + serverWait_;
  const std::string line = "数据库服务器无法连接（"_gbk + CurrentServerReach().message +
                           "），采集暂停，稍后自动重试；采集状态暂时写不进数据库:"_gbk;
  ServerLog(line + lostSince_);
  hooks_.tell(line + lostSince_);
}

void StoreWatch::RetryServer(Connection* db, Clock::time_point now) {
  // Takes the counter again so that only errors raised by this probe count against it.
  seenLost_ = ServerLostErrors();
  bool answered = false;
  std::unique_ptr<Connection> own;  // when the window has no connection of its own
  try {
    // With no window connection, a connection to the program folder's store is opened and lives
    // only for this call.
    if (!db) db = (own = std::make_unique<Connection>(StoreLocationIn(ProgramFolder()))).get();
    db->Scalar("select count(*) from cjzt");
    // The server counts as back only when the query returned and no server-lost error was counted
    // while it ran.
    answered = ServerLostErrors() == seenLost_;
  } catch (const std::exception&) {
  }
  if (!answered) {
    seenLost_ = ServerLostErrors();
    // The wait doubles each failure up to the cap: 1, 2, 4, 8, 16, 32, 60, 60 s.
    serverWait_ = std::min<Clock::duration>(serverWait_ * 2, kLongestServerRetry);
    nextServerTry_ = now + serverWait_;
    return;
  }
  lost_ = false;
  // The lines stay halted while the disk is still full.
  Collector().storeHalted = full_;
  const std::string back = FormatTime(Now());
  const std::string line = "数据库服务器已恢复连接（"_gbk + lostSince_ + " 起中断），继续采集 "_gbk;
  ServerLog(line + back);
  hooks_.tell(line + back);
  // The record of the outage, now that collectstate can take it again.
  CollectState row;
  row.kind = "store";
  row.name = "server";
  row.state = "ok";
  row.detail = "数据库服务器 "_gbk + lostSince_ + " 至 "_gbk + back + " 无法连接"_gbk;
  row.lastOk = Now();
  // If this write fails, the outage is still recorded in server.log.
  try {
    WriteCollectState(*db, row);
  } catch (const std::exception&) {
  }
  // With the disk still full, resuming is left to Retry.
  if (!full_) hooks_.resume();
}

void StoreWatch::EnterFull(Connection* db, Clock::time_point now) {
  full_ = true;
  Collector().storeHalted = true;
  const std::string line = DiskFullLine(hooks_.freeBytes());
  ServerLog(line);
  hooks_.tell(line + FormatTime(Now()));
  PublishDiskState(db, true, Now());
  nextTry_ = now + kRetry;
}

void StoreWatch::Retry(Connection* db, Clock::time_point now) {
  // The next try is scheduled first, so every return path waits another minute.
  nextTry_ = now + kRetry;
  seenFull_ = DiskFullErrors();
  // Below 256 KiB (262144 bytes) free, the disk is reported full again and no test write is made.
  if (hooks_.freeBytes() < kRoomToResume) {
    PublishDiskState(db, true, Now());
    return;
  }
  // The small write that proves storing works: the row that says so.
  PublishDiskState(db, false, Now());
  // The test write itself raised a disk-full error, so the state stays full.
  if (DiskFullErrors() != seenFull_) {
    seenFull_ = DiskFullErrors();
    PublishDiskState(db, true, Now());
    return;
  }
  full_ = false;
  Collector().storeHalted = false;
  const std::string line = "磁盘空间已够，继续采集 "_gbk;
  ServerLog(line);
  hooks_.tell(line + FormatTime(Now()));
  hooks_.resume();
}
