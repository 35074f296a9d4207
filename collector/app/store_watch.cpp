#include "collector/app/store_watch.h"

#include "collector/app/collector_state.h"
#include "collector/app/server_log.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/file_checks.h"
#include "common/store/file_health.h"
#include "common/util/disk_state.h"

std::string DiskFullLine(std::uint64_t freeBytes) {
  return DiskFullWords() + "：数据写不进磁盘（剩余 "_gbk + SizeText(freeBytes) + "），每分钟重试一次 "_gbk;
}

StoreWatch::StoreWatch(Hooks hooks)
    : hooks_(std::move(hooks)), seenFull_(DiskFullErrors()), seenDamaged_(DamagedFileErrors()) {}

void StoreWatch::Tick(Connection* db, Clock::time_point now) {
  if (damaged_) return;
  if (DamagedFileErrors() != seenDamaged_) {
    damaged_ = true;
    Collector().storeHalted = true;
    const std::string line = "数据文件news.mdb已损坏，采集停止；请重新启动客户端，按提示恢复数据文件:"_gbk;
    ServerLog(line);
    hooks_.tell(line + FormatTime(Now()));
    return;
  }
  if (!full_ && DiskFullErrors() != seenFull_) EnterFull(db, now);
  if (full_ && now >= nextTry_) Retry(db, now);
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
  nextTry_ = now + kRetry;
  seenFull_ = DiskFullErrors();
  if (hooks_.freeBytes() < kRoomToResume) {
    PublishDiskState(db, true, Now());
    return;
  }
  // The small write that proves storing works: the row that says so.
  PublishDiskState(db, false, Now());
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
