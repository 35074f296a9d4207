#pragma once
// Whether a purge has anything to delete, asked before its delete. The collector
// starts many times a day (after every change the user makes: its start-up purge)
// and every change of the keywords purges the items of keywords no longer enabled
// (the client's); most find nothing due, and the deletes' own conditions then read
// the whole archive to find nothing (the items of disabled keywords have no index
// to go by). Each check is a necessary condition of its delete: where it says
// nothing is due, the delete would delete nothing.
#include <string_view>

class Connection;

// An item of `table` (newstab, blogstab) older than `days`: one step of the time index.
bool ExpiredItemsDue(Connection& db, std::string_view table, int days);
// An item of newstab whose keyword is no enabled keyword: read from the kept counts
// per keyword (a few hundred rows) and the items they have not taken in yet; where
// the file has none, true.
bool OrphanedItemsDue(Connection& db);
