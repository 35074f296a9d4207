#pragma once
// Reading an Excel 2007+ workbook (.xlsx: a zip of XML parts) through libzip
// and libxml2: shared and inline strings, numbers and dates as cell_text.h
// shows them, booleans, errors and the cached results of formulas.
#include <string>
#include <string_view>

#include "client/spreadsheet/sheet_cells.h"

// True when the bytes start like a zip archive.
bool IsZipFile(std::string_view bytes);
// The cells of the sheet named `wanted` (ASCII case ignored), or of the first
// worksheet. Throws WorkbookError when the archive or its parts are damaged,
// when the workbook is encrypted, or when it holds no worksheet.
SheetCells ReadXlsxSheet(std::string_view file, const std::string& wanted);
