#pragma once
// The rules of the settings dialog that need no window: number ranges, the
// program-path checks, the shortcut targets and the two-step save.
#include <functional>
#include <string>

class Connection;
struct ClientSettings;

// A numeric field's value: a non-number counts as the lower bound; a value
// outside the range becomes the nearer bound.
int ClampToRange(const std::string& text, int low, int high);
int ClampToRange(int value, int low, int high);

// The program a chosen launcher stands for: a Windows ".lnk" shortcut (the local
// base path of its link information), a ".desktop" launcher (the program of its
// Exec line) or a symbolic link (its final target). Any other path is returned as is.
std::string ShortcutTarget(const std::string& path);

// True when the path names a program: it ends in ".exe" exactly (a Windows
// program run through a compatibility layer) or is an executable regular file.
// A name ending in ".EXE" or any other case variant of ".exe" is refused.
bool IsProgramPath(const std::string& path);

enum class SyssetField { None, TradingProgram, Browser };
struct SyssetVerdict {
  std::string message;  // GBK; empty when the values are accepted
  SyssetField field = SyssetField::None;
  bool clearField = false;
};
// The checks of "确  定" on the trimmed trading-program and browser paths.
SyssetVerdict ValidateSysset(const std::string& jysoft, const std::string& explorer,
                             const std::string& pageopenstyle);

// Writes the settings row in its two steps (one update statement, then the
// row's remaining columns through the recordset). Throws StoreError.
void SaveSysset(Connection& db, const ClientSettings& s);
