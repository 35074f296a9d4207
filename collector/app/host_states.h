#pragma once
// The hosts whose state changed (failing, backed off, asked to wait, answering again)
// written as kind "host" rows of collectstate, for the client's status bar.
class Connection;

// Writes the rows of the hosts that changed since the last call; errors are ignored
// (the row is written at the host's next change).
void PublishHostStates(Connection& db);
