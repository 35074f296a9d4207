#pragma once
// The status bar's word on the store. On a database server that cannot be reached
// the first panel says "数据库服务器无法连接，正在重试" and since when, in red, and
// for a minute after it answers again "数据库服务器已恢复连接" and when; while the
// collector says the disk is full (disk_state.h) it shows "磁盘已满，采集暂停" and
// the space left, in red; otherwise its own text.
#include <cstdint>
#include <string>

#include "common/core/datetime.h"

class Connection;
class QLabel;
struct ServerReach;

// How long the word of a server that answers again stays.
constexpr int kServerBackShownSeconds = 60;

// The words on the server (GBK): while it is unreachable, and for a while after it
// answered again; empty otherwise.
std::string ServerStatusText(const ServerReach& reach, DateTime now);
// The words for the panel (GBK), or empty while storing works. The server's words
// only where `db` is on a server.
std::string StoreStatusText(Connection* db, DateTime now, std::uint64_t freeBytes);
// Looks every few seconds and sets the panel. While the server is unreachable the
// main connection tries it again (as often as its back-off lets it), so that the
// panel learns of its return even when nothing else asks.
void WatchStoreStatus(QLabel* panel);
