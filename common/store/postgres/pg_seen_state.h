#pragma once
// New items on a server, where several analysts read the same items: each reader
// (news.ini [store] user=, else the database user) has their own. The server keeps
// every reader's unread items (newsunread, blogsunread: reader, item id and the
// item's dtime), given by a trigger to every reader of the desk (deskreader) when an
// item is stored new, taken away when the reader sees it, and removed with the item
// when the purge deletes it. The new-item count reads only the reader's unread rows
// of its window (by their dtime), as the file's reads only the items with zt = 0;
// a news item's unread row also keeps its newstype and keyword (kept in step by a
// trigger when an edit changes them), so that the news counts read no item at all.
//
// The item's own zt then says whether anyone at the desk has seen it: a reader who
// joins the desk starts with the items nobody has seen as new.
#include <string>
#include <string_view>

#include "common/store/seen_state.h"

class Connection;

class PgSeenState : public SeenState {
 public:
  // `reader` (GBK): [store] user=, or "" for the database user. A reader the server
  // does not know yet joins the desk here. Throws StoreError.
  PgSeenState(Connection& db, const std::string& reader);

  std::string NewCondition(ItemTable table) override;
  std::string NewConditionWithin(ItemTable table, int days) override;
  std::string NewNewsRows(int days, bool categorised) override;
  std::vector<bool> NewAmong(ItemTable table, const std::vector<std::int64_t>& ids,
                             std::vector<bool> storedNew) override;
  void MarkSeen(ItemTable table, const std::vector<std::int64_t>& ids) override;
  void ClearNew(ItemTable table, std::string_view condition) override;

  // The reader's name as a quoted literal.
  const std::string& QuotedReader() const { return reader_; }

 private:
  Connection& db_;
  std::string reader_;
};

// The server's readers, unread items and triggers, made when missing (UpgradeSchema
// on a server). Throws StoreError.
void UpgradeServerSeenState(Connection& db);
// Whether a table or index is one of them (the file has none).
bool IsServerSeenObject(std::string_view name);
