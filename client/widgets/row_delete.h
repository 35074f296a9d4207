#pragma once
// The single-row delete of the management windows.
#include <string>

class Connection;
class SelectGrid;

// With a current row, asks `question` + the row's `nameField` + "吗?" under `caption`
// and, when agreed, deletes the row from `table` (by its id) and from the grid.
// True when a row was deleted.
bool DeleteCurrentRow(SelectGrid* grid, Connection& conn, const std::string& table, const std::string& nameField,
                      const std::string& question, const std::string& caption);
