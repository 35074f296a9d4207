#pragma once
// Our own writer of Excel 97-2003 workbooks (BIFF8 in a compound file): labels
// in row 1 in bold, the rows below, 13-point Arial, fitted column widths and
// medium borders round every written cell.
#include <string>

#include "client/spreadsheet/text_table.h"

// Rows a worksheet holds at most, the label row included. Rows beyond that go
// on to further worksheets ("Sheet2", ...) that repeat the labels.
inline constexpr int kMaxSheetRows = 65535;

// The complete file. The first worksheet is named `sheetName`.
std::string BuildWorkbook(const TextTable& table, const std::string& sheetName = "Sheet1");
// Writes the file; throws std::runtime_error when it cannot be written.
void WriteWorkbook(const std::string& path, const TextTable& table,
                   const std::string& sheetName = "Sheet1");
