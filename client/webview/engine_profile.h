#pragma once
// The web engine as the client runs it: one profile for every view (nothing kept
// on disk, a small cache in memory) and process flags that keep the engine lean.
#include <string>

class QWebEngineProfile;

// QTWEBENGINE_CHROMIUM_FLAGS with the client's flags added to `current` (what the
// user set); a flag the user already gives, with any value, stays as the user set it.
// `sandboxed`: the engine runs its sandbox (QTWEBENGINE_DISABLE_SANDBOX not set).
std::string EngineFlags(const std::string& current, bool sandboxed);
// Before the QApplication exists (and after the sandbox choice): sets
// QTWEBENGINE_CHROMIUM_FLAGS and chooses software drawing for the views.
void PrepareEngineProcesses();
// Once the application exists: takes out of the environment what only the client's
// own start needed, so that the programs it starts (the collector, the trading
// program) draw as they would on their own.
void EndEngineStartEnvironment();

// The profile of every view: the default profile, set up on first use.
QWebEngineProfile* ClientProfile();
// Lets go of what the engine keeps only for speed (its HTTP cache) and hands freed
// heap memory back to the system; used when the main window is minimised.
void ReleaseEngineCaches();
