#include "common/util/disk_state.h"

#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/util/collect_state.h"
#include "common/util/state_file.h"

namespace {

bool Fresh(DateTime at, DateTime now) { return at.SecondsTo(now) <= kDiskStateFreshSeconds; }

}  // namespace

std::string DiskFullWords() { return "磁盘已满，采集暂停"_gbk; }

std::string DiskStatePath() { return InProgramFolder("gleanery.state"); }

void PrepareDiskState() { PrepareStateFile(DiskStatePath()); }

void PublishDiskState(Connection* db, bool full, DateTime now) {
  WriteStateFile(DiskStatePath(), std::string("store=") + (full ? "full" : "ok") + "\nchecked=" +
                                      FormatDateTimeFull(now) + "\n");
  if (!db) return;
  try {
    CollectState s;
    s.kind = "store";
    s.name = "disk";
    s.state = full ? "full" : "ok";
    s.detail = full ? DiskFullWords() : "";
    (full ? s.lastFail : s.lastOk) = now;
    WriteCollectState(*db, s);
  } catch (const std::exception&) {
    // the disk may be too full for the row: the state file has told it
  }
}

bool CollectorSaysDiskFull(Connection* db, DateTime now) {
  const std::string text = ReadStateFile(DiskStatePath());
  if (!text.empty()) {
    DateTime checked;
    return StateValue(text, "store") == "full" && ParseDateTime(StateValue(text, "checked"), checked) &&
           Fresh(checked, now);
  }
  if (!db) return false;
  try {
    CollectState s;
    return ReadCollectState(*db, "store", "disk", s) && s.state == "full" && Fresh(s.at, now);
  } catch (const std::exception&) {
    return false;
  }
}
