#pragma once
// The collector's word on its storing when the disk is full, as both programs
// read it. It is told twice: in the state file "gleanery.state" of the program
// folder (rewritten in place, so it can be written on a full disk) and in the row
// ("store", "disk") of collectstate (when the database can still take it). The
// collector tells it again at every retry, once a minute; a word older than
// kDiskStateFresh is taken for a collector that has gone.
#include <string>

#include "common/core/datetime.h"

class Connection;

constexpr int kDiskStateFreshSeconds = 180;

// The status-bar words of a full disk (GBK): "磁盘已满，采集暂停".
std::string DiskFullWords();
std::string DiskStatePath();
// The state file at its full size; called at the collector's start.
void PrepareDiskState();
// Tells "full" or "ok" through the state file and, when it can, the row (db may be
// null). Never throws.
void PublishDiskState(Connection* db, bool full, DateTime now);
// True while the collector's latest word, fresh, is "full": the state file first,
// the row when there is no state file. Never throws.
bool CollectorSaysDiskFull(Connection* db, DateTime now);
