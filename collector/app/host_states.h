#pragma once
// The hosts whose state changed (failing, backed off, asked to wait, answering again)
// written as kind "host" rows of collectstate, for the client's status bar and for the
// next run of the collector: the client restarts it after every change the user makes,
// and a host that asked to be left alone, or keeps failing, must not be asked again at
// once because of that.
class Connection;

// Writes the rows of the hosts that changed since the last call; errors are ignored
// (the row is written at the host's next change).
void PublishHostStates(Connection& db);
// Takes back the troubled hosts of the rows an earlier run wrote (host_courtesy.h
// RestoreHost), before any line asks a host. Errors are ignored: the hosts start afresh.
void RestoreHostStates(Connection& db);
