#pragma once
// A small text file rewritten in place: it is made once at its full size, and
// every later write overwrites those same bytes, so writing it needs no new space
// on the disk. The collector tells through it what it cannot tell through the
// database when the disk is full ("gleanery.state" in the program folder).
#include <string>

constexpr std::size_t kStateFileBytes = 512;

// Makes the file at its full size when it is missing or shorter; false when it cannot.
bool PrepareStateFile(const std::string& path);
// Overwrites the file's bytes with `text` (at most kStateFileBytes, padded with
// blanks); never grows the file. False when it cannot be written.
bool WriteStateFile(const std::string& path, const std::string& text);
// The text written, without the padding; empty when the file is missing.
std::string ReadStateFile(const std::string& path);

// "key=value" lines: the value of `key`, empty when absent.
std::string StateValue(const std::string& text, const std::string& key);
