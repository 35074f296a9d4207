#pragma once
// Writing a list as an Excel 2007+ workbook (.xlsx) through libxlsxwriter, in
// the look of our .xls export: sheet "Sheet1", bold labels in row 1, 13-point
// Arial, fitted column widths, medium borders round every written cell.
#include <string>

#include "client/spreadsheet/text_table.h"

// Writes the file at `path` (UTF-8, replaced). Throws std::runtime_error (GBK).
void WriteXlsxWorkbook(const std::string& path, const TextTable& table, const std::string& sheetName = "Sheet1");
