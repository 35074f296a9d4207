#pragma once
#include <string>
// "major.minor" of the running program's version.
std::string ProgramVersion();
// The whole version ("1.0.0"): the one the package carries and --version prints.
std::string FullProgramVersion();
// Gives freed memory back to the system (malloc_trim).
void TrimWorkingSet();
// Nothing to do on this desktop: its notification area drops icons of ended programs itself.
void RefreshTrayArea();
