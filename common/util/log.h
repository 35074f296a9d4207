#pragma once
#include <string>
// Appends line + CR LF to the file (created when missing); appends to the same
// file are serialised across threads. Throws std::runtime_error on I/O errors.
void AppendLog(const std::string& path, const std::string& line);
