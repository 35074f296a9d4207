#pragma once
// Whether the database server answers, as this process's connections last found
// it. Every connection to a server reports here: a connection that finds the
// server gone (NoteServerLost) and one that is answered again (NoteServerAnswered).
// The programs ask how many losses were seen (the collector rests its lines when
// the number grows) and whether the server is unreachable now (the client's
// status bar). Nothing is reported for the file of one desk.
#include <cstdint>
#include <string>

#include "common/core/datetime.h"

struct ServerReach {
  bool unreachable = false;
  DateTime lostAt;       // when it was last found gone
  DateTime answeredAt;   // when it answered again after that (unset while unreachable)
  std::string message;   // libpq's word on the last loss (GBK), never a password
};

void NoteServerLost(const std::string& gbkMessage);
void NoteServerAnswered();

// How many times this process's connections found the server gone.
std::uint64_t ServerLostErrors();
// How many times a connection found it answering again after it was gone: a
// connection waiting out its back-off tries at once when this number moved.
std::uint64_t ServerReturns();
ServerReach CurrentServerReach();
// Tests: forget what was seen.
void ResetServerReach();
