#pragma once
// The status bar's word on the collector's storing: while the collector says the
// disk is full (disk_state.h) the first panel shows "磁盘已满，采集暂停" and the
// space left, in red, and its own text again once storing works.
#include <cstdint>
#include <string>

#include "common/core/datetime.h"

class Connection;
class QLabel;

// The words for the panel (GBK), or empty while storing works.
std::string StoreStatusText(Connection* db, DateTime now, std::uint64_t freeBytes);
// Looks every few seconds and sets the panel.
void WatchStoreStatus(QLabel* panel);
