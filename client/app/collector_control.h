#pragma once
// Starting and stopping the collector `gleanery` of the program folder.
// Only processes of the current user are ever ended.
#include <string>

#include "common/core/datetime.h"

class Connection;

// The collector: the program folder's "gleanery", or the one beside the client's
// executable (an installed copy keeps its data in the user's folder).
std::string CollectorPath();

// Ends the running collector of this program folder (not one of another folder) and
// starts CollectorPath() detached, on a short-lived thread of its own; returns at
// once, never waits.
void StartCollector();
// The same, on the calling thread (the filter-word editor uses it this way).
void StartCollectorNow();
// Ends the running collector of this user and this program folder: the process named
// gleanery whose NEWSDESK_HOME, or else whose executable's folder, is this program folder.
void StopCollector();
// The watchdog's decision: the heartbeat in cjzt lies more than 10 minutes
// before `now`. Throws when the row is missing or unreadable (the tick drops it).
bool CollectorLooksStuck(Connection& db, DateTime now);

// Ends every other running copy of the client of this user, then this process.
[[noreturn]] void EndAllClients();
