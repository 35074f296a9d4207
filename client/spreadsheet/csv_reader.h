#pragma once
// Comma-separated text as one sheet: UTF-8 (with or without a byte-order
// mark), UTF-16 with its mark, or GBK when the bytes are no valid UTF-8.
// Quoted fields may hold commas, doubled quotes and line breaks. A cell that
// the writer guarded against formulas (a single quote in front) reads as it was.
#include <string_view>

#include "client/spreadsheet/sheet_cells.h"

SheetCells ReadCsvSheet(std::string_view file);
