#pragma once
// New items on the file of one desk: an item is new while its zt is 0, and becomes
// seen for everyone who reads the file (zt = 1).
#include "common/store/seen_state.h"

class Connection;

class FileSeenState : public SeenState {
 public:
  explicit FileSeenState(Connection& db) : db_(db) {}

  std::string NewCondition(ItemTable table) override;
  std::string NewConditionWithin(ItemTable table, int days) override;
  std::string NewNewsRows(int days, bool categorised) override;
  std::vector<bool> NewAmong(ItemTable table, const std::vector<std::int64_t>& ids,
                             std::vector<bool> storedNew) override;
  void MarkSeen(ItemTable table, const std::vector<std::int64_t>& ids) override;
  void ClearNew(ItemTable table, std::string_view condition) override;

 private:
  Connection& db_;
};
