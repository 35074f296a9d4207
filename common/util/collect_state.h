#pragma once
// What the collector tells the client about how collecting goes, beyond the items
// themselves: one row of the table collectstate per thing watched, by kind and name.
//   kind "engine": a built-in search engine (name = its tag, e.g. "BINNS")
//   kind "host":   a web site the lines request (name = host name)
//   kind "store":  the collector's own storing (name "disk")
//   kind "source": a user-defined source (name = websource.id), e.g. entries its first
//                  reading left out for their age
// The collector replaces a row whenever that thing changes state; the client reads
// the rows for its status bar and its windows. Texts are GBK.
#include <string>
#include <vector>

#include "common/core/datetime.h"

class Connection;

struct CollectState {
  std::string kind;
  std::string name;
  std::string state;   // short word of the writer's choosing ("ok", "fallback", "failing", "full", ...)
  std::string detail;  // a line for the user (plain Chinese), may be empty
  DateTime lastOk{};   // the last time the thing worked; day 0 when never
  DateTime lastFail{}; // the last failure; day 0 when never
  DateTime at{};       // when the row was written
};

// Replaces the row of (kind, name), stamping `at` with now. Throws StoreError.
void WriteCollectState(Connection& db, CollectState state);
// The row of (kind, name); false when there is none.
bool ReadCollectState(Connection& db, const std::string& kind, const std::string& name, CollectState& out);
// Every row of a kind, by name.
std::vector<CollectState> ReadCollectStates(Connection& db, const std::string& kind);
