#include "common/store/sqlite/file_seen_state.h"

#include "common/store/connection.h"

std::string FileSeenState::NewCondition(ItemTable) { return "zt=0"; }

std::string FileSeenState::NewConditionWithin(ItemTable, int) { return "zt=0"; }

std::string FileSeenState::NewNewsRows(int, bool) { return {}; }

std::vector<bool> FileSeenState::NewAmong(ItemTable, const std::vector<std::int64_t>&, std::vector<bool> storedNew) {
  return storedNew;
}

void FileSeenState::MarkSeen(ItemTable table, const std::vector<std::int64_t>& ids) {
  const std::string head = std::string("update ") + ItemTableName(table) + " set zt=1 where id=";
  for (std::int64_t id : ids) db_.Execute(head + std::to_string(id));
}

void FileSeenState::ClearNew(ItemTable table, std::string_view condition) {
  std::string sql = std::string("update ") + ItemTableName(table) + " set zt=1 where zt=0";
  if (!condition.empty()) sql += " and " + std::string(condition);
  db_.Execute(sql);
}
