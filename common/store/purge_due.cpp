#include "common/store/purge_due.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/store/connection.h"
#include "common/store/fulltext_schema.h"
#include "common/store/store_place.h"

bool ExpiredItemsDue(Connection& db, std::string_view table, int days) {
  const std::string t(table);
  return !db.Open("select top 1 id from " + t + " where dtime<now-" + std::to_string(days)).Eof();
}

bool OrphanedItemsDue(Connection& db) {
  const std::vector<std::string> tables = db.TableNames();
  auto has = [&](const std::string& name) { return std::find(tables.begin(), tables.end(), name) != tables.end(); };
  if (!has("newstab_counts")) return true;
  // The same test as the delete's, over the keywords the items hold (the counts keep
  // the keyword of every item, compared as the items' column compares).
  const std::string orphaned = " not in (select keyword from keystrings where isvalid=true)";
  if (!db.Open("select top 1 keyword from newstab_counts where n>0 and keyword" + orphaned).Eof()) return true;
  // On a file the counts take in the items written since the writer's last batch only
  // with the next one: those items are read.
  return db.Place().IndexesTextInSteps() && has(PendingTableOf("newstab_fts")) &&
         !db.Open("select top 1 id from newstab where id in (" + PendingItemIds("newstab") + ") and keyword" +
                  orphaned)
              .Eof();
}
