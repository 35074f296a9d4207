#pragma once
// Starting and stopping the collector `gleanery` of the program folder.
// Only processes of the current user are ever ended.

// Ends every running collector of this user and starts ProgramFolder()+"gleanery"
// detached, on a short-lived thread of its own; returns at once, never waits.
void StartCollector();
// The same, on the calling thread (the filter-word editor uses it this way).
void StartCollectorNow();
// Ends every running collector of this user.
void StopCollector();
// Ends every other running copy of the client of this user, then this process.
[[noreturn]] void EndAllClients();
