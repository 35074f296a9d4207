#include "common/store/purge_due.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/store/connection.h"

bool ExpiredItemsDue(Connection& db, std::string_view table, int days) {
  const std::string t(table);
  return !db.Open("select top 1 id from " + t + " where dtime<now-" + std::to_string(days)).Eof();
}

bool OrphanedItemsDue(Connection& db) {
  const std::vector<std::string> tables = db.TableNames();
  if (std::find(tables.begin(), tables.end(), "newstab_counts") == tables.end()) return true;
  // The same test as the delete's, over the keywords the items hold (the counts keep
  // the keyword of every item, compared as the items' column compares).
  return !db.Open("select top 1 keyword from newstab_counts where n>0 and "
                  "keyword not in (select keyword from keystrings where isvalid=true)")
              .Eof();
}
