#pragma once
// Stored news items with a title, written straight into a database file in one
// transaction (the admission benchmarks' recent titles).
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace bench {

class StoredTitles {
 public:
  explicit StoredTitles(sqlite3* db);
  // Commits everything added.
  ~StoredTitles();
  StoredTitles(const StoredTitles&) = delete;
  StoredTitles& operator=(const StoredTitles&) = delete;

  // A news item of the keyword (all text UTF-8): title and bt both `title`, source 's', unseen.
  void Add(int keyid, const std::string& keyword, const std::string& title, const std::string& dtime,
           const std::string& url);

 private:
  sqlite3* db_;
  sqlite3_stmt* insert_ = nullptr;
};

}  // namespace bench
