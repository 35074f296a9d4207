#include "bench/support/stored_titles.h"

#include <sqlite3.h>

namespace bench {

StoredTitles::StoredTitles(sqlite3* db) : db_(db) {
  sqlite3_exec(db_, "begin", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db_,
                     "insert into newstab(keyid,keyword,title,bt,dtime,url,source,newstype,zt) "
                     "values(?,?,?,?,?,?,'s','新闻',0)",
                     -1, &insert_, nullptr);
}

StoredTitles::~StoredTitles() {
  sqlite3_finalize(insert_);
  sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr);
}

void StoredTitles::Add(int keyid, const std::string& keyword, const std::string& title, const std::string& dtime,
                       const std::string& url) {
  sqlite3_bind_int(insert_, 1, keyid);
  sqlite3_bind_text(insert_, 2, keyword.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert_, 3, title.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert_, 4, title.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert_, 5, dtime.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert_, 6, url.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(insert_);
  sqlite3_reset(insert_);
}

}  // namespace bench
