#pragma once
// How the built-in engines' result pages read lately, kept per engine in the table
// collectstate (kind "engine", name = the engine's tag) for the client:
//   "ok"       the engine's own markers cut its last page (lastOk is that time);
//   "fallback" its markers cut nothing and the generic result-list reading read the page;
//   "failed"   three pages in a row gave nothing: no answer, an empty page, or a page on
//              which neither reading found a result (lastFail is the last of them).
// The detail line says the state in words, with the last fallback and the last failure.
// A change of state writes one line into the line's monitor pane.
#include <string>

#include "collector/app/collector_state.h"

class Connection;

enum class PageReading { Own, Fallback, Unreadable, NoAnswer, Empty };

// Records one result page of the engine. Errors of the database are ignored.
void NoteEnginePage(Connection& db, Pane pane, const std::string& tag, PageReading reading);

// The pane line of a change of state ("" when the states are the same).
std::string EngineStateLine(const std::string& tag, const std::string& before, const std::string& after,
                            const std::string& failure);

// Forgets what this process counted (failures in a row, last fallback and failure): tests.
void ForgetEngineStates();
