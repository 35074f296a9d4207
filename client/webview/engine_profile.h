#pragma once
// The web engine as the client runs it: one profile for every view (nothing kept
// on disk, a small cache in memory) and process flags that keep the engine lean.
#include <string>

class QWebEngineProfile;

// QTWEBENGINE_CHROMIUM_FLAGS with the client's flags added to `current` (what the
// user set); a flag the user already gives, with any value, stays as the user set it.
std::string EngineFlags(const std::string& current);
// Before the QApplication exists: sets QTWEBENGINE_CHROMIUM_FLAGS.
void PrepareEngineProcesses();

// The profile of every view: the default profile, set up on first use.
QWebEngineProfile* ClientProfile();
// Lets go of what the engine keeps only for speed (its HTTP cache) and hands freed
// heap memory back to the system; used when the main window is minimised.
void ReleaseEngineCaches();
