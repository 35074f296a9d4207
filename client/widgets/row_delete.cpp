#include "client/widgets/row_delete.h"

#include "client/app/prompts.h"
#include "client/widgets/select_grid.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"

bool DeleteCurrentRow(SelectGrid* grid, Connection& conn, const std::string& table, const std::string& nameField,
                      const std::string& question, const std::string& caption) {
  int row = grid->CurrentRow();
  if (row < 0) return false;
  if (!AskYesNo(question + grid->Text(row, nameField) + "吗?"_gbk, caption)) return false;
  conn.Execute("delete from " + table + " where id=" + grid->Text(row, "id"));
  grid->RemoveRow(row);
  return true;
}
