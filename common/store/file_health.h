#pragma once
// What the engine's errors say about the database file and its disk: a full disk
// or a damaged file. The connection reports every error it raises here
// (NoteEngineError); the programs ask how many of each were seen and may listen.
// Only an embedded file has these faults; a server engine never reports them.
#include <cstdint>
#include <functional>
#include <string>

struct sqlite3;

enum class FileFault { None, DiskFull, Damaged };

// The fault an engine error shows: the primary result code (extended codes are
// reduced), the operating system's error number at the time, and the message.
FileFault FaultOf(int resultCode, int systemErrno, const std::string& message);
// The same for a message alone (an error caught far from the engine).
FileFault FaultOfMessage(const std::string& message);

// Called by the connection wherever it raises an engine error.
void NoteEngineError(sqlite3* db);

// How many full-disk and damaged-file errors this process has seen.
std::uint64_t DiskFullErrors();
std::uint64_t DamagedFileErrors();
// Called (on the thread that met the error) for every full-disk or damaged-file
// error, with the file's path. One listener per process; empty to remove it.
void SetFileFaultListener(std::function<void(FileFault, const std::string& path)> listener);

// A damaged-file error also leaves a mark beside the file ("<file>.damaged"), so
// that the next start checks the file however large it is; a passed check clears it.
bool MarkedDamaged(const std::string& path);
void ClearDamagedMark(const std::string& path);
