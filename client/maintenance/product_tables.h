#pragma once
// Telling a database of this product from any other file before an old-data
// import writes anything: the tables every news.mdb has held from its first
// version on must be there.
#include <string>
#include <vector>

// The product's tables missing from `tables` (names compared ignoring ASCII case).
std::vector<std::string> MissingProductTables(const std::vector<std::string>& tables);
// The table and view names of an SQLite file, read without writing to it; empty
// when the file is no SQLite database.
std::vector<std::string> SqliteTableNames(const std::string& path);
// "所选文件不是本软件的数据库，缺少数据表：..." (GBK).
std::string NotOurDatabaseText(const std::vector<std::string>& missing);
