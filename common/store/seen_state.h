#pragma once
// Which items are new for the one who reads through a connection, and how items
// become seen. On the file of one desk an item is new while its zt is 0, for whoever
// reads the file. On a server several analysts read the same items, and each has
// their own new items (postgres/pg_seen_state.h). Each engine has its peer behind
// this interface (Connection::Seen()); the file's statements are those the programs
// have always issued.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The item tables that carry zt: newstab (and its view clsnewstab) and blogstab
// (subscription items, and its view vworder). Both views keep the item's id as `id`.
enum class ItemTable { News, Subscription };

// "newstab" or "blogstab".
const char* ItemTableName(ItemTable table);

class SeenState {
 public:
  virtual ~SeenState() = default;

  // The where-clause condition "new for this reader" over the table or its view:
  // "zt=0" on the file.
  virtual std::string NewCondition(ItemTable table) = 0;

  // NewCondition for a statement that itself keeps only the items of the last `days`
  // days ("dtime>now-<days>"): the same items, and a server reads only the unread
  // rows of that window. "zt=0" on the file.
  virtual std::string NewConditionWithin(ItemTable table, int days) = 0;

  // The reader's new news items of the last `days` days as a derived table of
  // (keyword, newstype, dtime), read from what the reader's own rows keep, or "" where
  // the counts read the items themselves (the file). With `categorised` only the items
  // whose keyword is in a category, as clsnewstab joins them.
  virtual std::string NewNewsRows(int days, bool categorised) = 0;

  // Of the items `ids`, read with their own flag (`storedNew`: zt = 0), those that
  // are new for this reader. Throws StoreError.
  virtual std::vector<bool> NewAmong(ItemTable table, const std::vector<std::int64_t>& ids,
                                     std::vector<bool> storedNew) = 0;

  // The items become seen for this reader (in the caller's transaction, if one is
  // open). Throws StoreError.
  virtual void MarkSeen(ItemTable table, const std::vector<std::int64_t>& ids) = 0;

  // Every new item of the table becomes seen for this reader; with `condition` (a
  // condition over the table's own columns) only those it matches. Throws StoreError.
  virtual void ClearNew(ItemTable table, std::string_view condition = {}) = 0;

  // A page filter (conditions each beginning with " and ") with its "new only"
  // condition, " zt=0 ", written as NewCondition: the same text on the file.
  std::string PageFilter(const std::string& filter, ItemTable table);
};
