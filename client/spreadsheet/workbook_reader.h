#pragma once
// Reading a list back from a spreadsheet file as the lists' import sees it:
// an Excel 97-2003 workbook (.xls, our own reader), an Excel 2007+ workbook
// (.xlsx) or comma-separated text (.csv). The kind is told by the file's
// content; text files are taken as CSV when their name ends in .csv or .txt.
#include <string>
#include <string_view>
#include <vector>

#include "client/spreadsheet/sheet_cells.h"
#include "client/spreadsheet/text_table.h"
#include "client/spreadsheet/workbook_error.h"

// The cells of the sheet named `sheet` (ASCII case ignored), or of the first
// worksheet when none has that name. `path` is UTF-8. Throws WorkbookError.
SheetCells ReadSheetFile(const std::string& path, const std::string& sheet);
// The same from the file's bytes; `name` is the file's name (for its extension).
SheetCells ReadSheetBytes(std::string_view bytes, const std::string& name, const std::string& sheet);

// The columns whose labels are `columns`, in that order (labels compared after
// trimming, ASCII case ignored), from the sheet's first row that holds text.
// Cells come back as GBK. Rows whose asked-for cells are all empty are left
// out. Throws WorkbookError naming the first label that is missing.
TextTable SheetColumns(const SheetCells& sheet, const std::vector<std::string>& columns);

// Both steps: the list's columns of the file at `path`.
TextTable ReadWorksheetColumns(const std::string& path, const std::string& sheet,
                               const std::vector<std::string>& columns);
