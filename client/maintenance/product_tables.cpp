/*
 * Tells whether a database holds the tables this product has always had. SQLite names are read
 * read-only, and any missing tables are turned into a GBK message.
 */
#include "client/maintenance/product_tables.h"

#include <sqlite3.h>

#include "common/core/gbk.h"
#include "common/text/byte_text.h"

namespace {
// The tables of news.mdb that the schema upgrade never creates: every
// database the product ever shipped holds them.
const char* const kProductTables[] = {"clstab", "keystrings", "newstab", "blogstab", "sysset", "weblink", "stockview"};
}  // namespace

std::vector<std::string> MissingProductTables(const std::vector<std::string>& tables) {
  std::vector<std::string> missing;
  for (const char* wanted : kProductTables) {
    bool found = false;
    // Each name is lowered before the comparison, so NEWSTAB matches. Given {"NewsTab", "clstab"},
    // the result is the other five wanted tables in list order.
    for (const std::string& t : tables) found = found || bytetext::LowerAsciiText(t) == wanted;
    if (!found) missing.push_back(wanted);
  }
  return missing;
}

std::vector<std::string> SqliteTableNames(const std::string& path) {
  std::vector<std::string> names;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    // Views are listed together with tables, so a view named like a product table also satisfies
    // MissingProductTables.
    if (sqlite3_prepare_v2(db, "select name from sqlite_master where type in ('table','view')", -1, &st,
                           nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW)
        if (const unsigned char* name = sqlite3_column_text(st, 0)) names.emplace_back(reinterpret_cast<const char*>(name));
    }
    sqlite3_finalize(st);
  }
  // This close is reached even when opening failed, so a handle SQLite allocated on a failed open
  // is still released. Closing a null handle does nothing.
  sqlite3_close(db);
  return names;
}

std::string NotOurDatabaseText(const std::vector<std::string>& missing) {
  std::string list;
  // Names are joined by the enumeration comma, with none before the first name.
  for (const std::string& t : missing) list += (list.empty() ? "" : "、"_gbk) + t;
  return "所选文件不是本软件的数据库，缺少数据表："_gbk + list;
}
