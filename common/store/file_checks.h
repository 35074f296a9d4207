#pragma once
// Checks of a database file as a whole, opened read-only on a handle of their own:
// SQLite's own structure checks, the number of collected items, and the space left
// on the file's disk. They never change the file.
#include <atomic>
#include <cstdint>
#include <string>

// PRAGMA quick_check (structure of every page, no index contents) or
// PRAGMA integrity_check (the same and every index against its table). True when
// the file passes (false too when the check cannot run); otherwise `problem` (when given) receives the engine's first
// complaint (UTF-8).
// With `stop`, the check ends early (false) once another thread sets it.
bool QuickCheck(const std::string& path, std::string* problem = nullptr, const std::atomic<bool>* stop = nullptr);
bool IntegrityCheck(const std::string& path, std::string* problem = nullptr);

// Files up to this size are checked at every start; a larger file takes too long
// to read whole and is checked only after an engine error says it is damaged.
constexpr std::uintmax_t kQuickCheckAtStartBytes = 64ull * 1024 * 1024;
bool WorthCheckingAtStart(const std::string& path);
// The start's check: a quick check when the file is small enough or an engine
// error has marked it damaged (file_health.h). True when the file is damaged;
// false when it passes or cannot be checked (missing, locked, unreadable).
bool DamagedAtStart(const std::string& path);

// Collected items in the file (newstab and blogstab); -1 when they cannot be counted.
long long CountItems(const std::string& path);

// Bytes an ordinary user may still write on the disk holding `path` (a file or
// folder); 0 when it cannot be asked.
std::uint64_t FreeBytes(const std::string& path);
// "12 KB", "3.4 MB", "1.2 GB" (plain ASCII digits and units).
std::string SizeText(std::uint64_t bytes);
