#pragma once
// Ending programs by their executable: a process of the current user matches
// when its executable file name equals, ignoring ASCII case, the file-name part
// of `path` or the whole `path`. The calling process is never signalled.
#include <string>

// True when the process executable (full path and file name) matches `path`.
bool ExecutableMatches(const std::string& exePath, const std::string& exeName, const std::string& path);
// Ends (SIGKILL) every matching process of the current user but this one;
// returns whether the last attempt succeeded (false when none matched).
bool KillProcessesByPath(const std::string& path);
