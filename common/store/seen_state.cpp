#include "common/store/seen_state.h"

const char* ItemTableName(ItemTable table) { return table == ItemTable::News ? "newstab" : "blogstab"; }

std::string SeenState::PageFilter(const std::string& filter, ItemTable table) {
  static const std::string kNewOnly = " zt=0 ";
  const std::size_t at = filter.find(kNewOnly);
  if (at == std::string::npos) return filter;
  const std::string condition = " " + NewCondition(table) + " ";
  if (condition == kNewOnly) return filter;
  std::string out = filter;
  out.replace(at, kNewOnly.size(), condition);
  return out;
}
