#pragma once
// Our own reader of Excel 97-2003 (BIFF8) and Excel 5/95 (BIFF5) workbooks,
// for the records the lists' import needs: shared strings (also across their
// continuation records), text, number, RK and MULRK cells, booleans and
// errors, dates by their cell format, and the last computed value of formula
// cells. Every length and offset read from the file is checked against what
// remains; the sheet's size comes from the cells present.
#include <string>
#include <string_view>

#include "client/spreadsheet/sheet_cells.h"

// The cells of the sheet named `wanted` (ASCII case ignored), or of the first
// worksheet when none has that name. Throws WorkbookError: damaged, protected
// by a password, or holding no worksheet.
SheetCells ReadXlsSheet(std::string_view file, const std::string& wanted);
