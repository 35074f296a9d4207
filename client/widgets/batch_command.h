#pragma once
// The batch commands of the management windows: they work on the ticked rows.
#include <functional>
#include <string>

class SelectGrid;

// With no row ticked shows `nothingTicked` and returns false. Otherwise asks `confirm`
// (a pick dialog or a question, given the number of ticked rows; false = cancelled) and,
// when confirmed, runs `change` for every ticked row with the grid display frozen;
// a database error ends the run at the failing row, the rows before it stay changed.
// The cursor returns to its row unless `keepRow` is false. True when confirmed.
bool RunBatch(SelectGrid* grid, const std::string& nothingTicked, const std::function<bool(int ticked)>& confirm,
              const std::function<void(int row)>& change, bool keepRow = true);
