#pragma once
// The program folder: where the executables, news.mdb, news.ini, the logs and
// image/ live. It is the executable's folder unless NEWSDESK_HOME names another.
#include <string>

// With a trailing '/'.
std::string ProgramFolder();
// ProgramFolder() + name.
std::string InProgramFolder(const std::string& name);
// The running executable's full path.
std::string ExecutablePath();
// Tests point the folder elsewhere (also exported as NEWSDESK_HOME for child processes).
void SetProgramFolder(const std::string& folder);
