#pragma once
// Column widths fitted to the longest text of each column (labels included),
// in characters, for the workbook writers.
#include <vector>

#include "client/spreadsheet/text_table.h"

std::vector<int> FittedColumnWidths(const TextTable& table);
