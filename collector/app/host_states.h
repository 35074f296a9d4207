#pragma once
// The hosts whose state changed (failing, backed off, asked to wait, answering again)
// written as kind "host" rows of collectstate, for the client's status bar.
#include <cstddef>

class Connection;

// Writes the rows of the hosts that changed since the last call. A row the store
// cannot take (a server that is gone, a full disk) is not lost: the host's newest
// report waits and is written by the next call that can write (the collector makes
// one as soon as the store is back).
void PublishHostStates(Connection& db);
// How many hosts' reports wait for the store.
std::size_t WaitingHostStates();
// Forgets the waiting reports (tests).
void ForgetWaitingHostStates();
