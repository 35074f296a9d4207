#pragma once
// Keywords (keystrings): the statements of the add/modify dialog, the management
// grid and its commands, and the purge of items whose keyword is gone or disabled.
#include <string>

#include "common/store/store_location.h"

class Connection;

// What the add/modify dialog hands over to be saved.
struct KeywordEntry {
  int id = -1;           // the row being modified; -1 adds a new row
  std::string typed;     // the keyword as typed
  std::string category;  // clstab.cls
  bool enabled = true;
  std::string source;  // comma-separated source list
};

struct KeywordSaveResult {
  std::string message;  // shown to the user; empty when saved
  std::string keyword;  // the normalised keyword
  bool saved = false;
  int id = -1;  // id of the saved row
};

// Normalises, refuses an empty text or one that another row holds, then inserts or updates.
// A database error comes back as "保存关键词时出错:" + its text.
KeywordSaveResult SaveKeyword(Connection& conn, const KeywordEntry& entry);

// clsid of a category name; 0 when there is none.
int CategoryIdOf(Connection& conn, const std::string& category);

// The management grid: every keyword ("" or "全部") or those of one category.
std::string KeywordGridSql(const std::string& category);
// The search: a part of the keyword (may be empty) and the state "全部", "已启用" or "未启用".
std::string KeywordSearchSql(const std::string& text, const std::string& state);

// Items of disabled keywords go (the management window's deletes).
void PurgeDisabledKeywordItems(Connection& conn);
// Items whose keyword is no longer enabled go, on a connection of its own; every error is swallowed.
void PurgeOrphanItems(const StoreLocation& database);
// The same on a short-lived thread of its own; nothing waits for it.
void StartPurgeOrphanItems(const StoreLocation& database);
