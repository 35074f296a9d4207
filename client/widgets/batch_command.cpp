#include "client/widgets/batch_command.h"

#include <vector>

#include "client/app/prompts.h"
#include "client/widgets/select_grid.h"
#include "common/store/store_error.h"

bool RunBatch(SelectGrid* grid, const std::string& nothingTicked, const std::function<bool(int ticked)>& confirm,
              const std::function<void(int row)>& change, bool keepRow) {
  std::vector<int> rows = grid->TickedRows();
  if (rows.empty()) {
    ShowMessage(nothingTicked);
    return false;
  }
  if (!confirm(static_cast<int>(rows.size()))) return false;
  FrozenGrid frozen(grid, keepRow);
  try {
    for (int r : rows) change(r);
  } catch (const StoreError&) {
  }
  return true;
}
