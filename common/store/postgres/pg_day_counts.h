#pragma once
// The kept counts per day on a server: newstab_daycounts, the number of items per
// keyword, kind and day of their dtime (itemday, the day's midnight), and the view
// clsnewstab_daycounts that joins it to the categories as clsnewstab joins the items,
// kept in step by a trigger in the transaction of every insert, delete and change of
// an item. A count of the items of a date window ("dtime>now()-15") then adds up the
// rows of the days wholly inside the window and reads only the items of the days the
// window cuts (PgEngine plans such counts with fulltext::PlanKeptDayCount). Rows of
// days without items are removed, so the table holds no more days than the archive.
#include <string_view>

class Connection;

// Makes them and fills them from the stored items, in one transaction, when the
// server has none; nothing is issued when they are present. Throws StoreError.
void UpgradeServerDayCounts(Connection& db);

// Whether `name` is one of these objects (newstab_daycounts, its key, the view).
bool IsServerDayCountObject(std::string_view name);
