#pragma once
// The hosts whose state changed (failing, backed off, asked to wait, answering again)
// written as kind "host" rows of collectstate, for the client's status bar and for the
// next run of the collector: the client restarts it after every change the user makes,
// and a host that asked to be left alone, or keeps failing, must not be asked again at
// once because of that.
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
// Takes back the troubled hosts of the rows an earlier run wrote (host_courtesy.h
// RestoreHost), before any line asks a host. Errors are ignored: the hosts start afresh.
void RestoreHostStates(Connection& db);
