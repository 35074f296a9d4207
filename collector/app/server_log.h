#pragma once
// server.log in the program folder, recreated at each start of the collector.
// A line is the message immediately followed by the current date-time.
#include <string>

// Appends message + the date-time; I/O errors are swallowed.
void ServerLog(const std::string& message);
// Deletes server.log when it exists.
void ResetServerLog();
std::string ServerLogPath();
