#pragma once
// Reading a worksheet of an Excel 97-2003 workbook (libfreexl), as the lists'
// import sees it: the labels of row 1 and the rows below, as text.
#include <stdexcept>
#include <string>
#include <vector>

#include "client/spreadsheet/text_table.h"

// The workbook or the columns asked for cannot be read; what() is GBK.
class WorkbookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the worksheet named `sheet` (ASCII case ignored) of the file at `path`
// and returns the columns whose row-1 labels are `columns`, in that order
// (labels compared after trimming, ASCII case ignored). Numbers come back as
// their shortest decimal text, dates as "yyyy-mm-dd". Rows whose asked-for
// cells are all empty are left out. Throws WorkbookError when the file is not
// a workbook, has no such sheet or lacks one of the labels.
TextTable ReadWorksheetColumns(const std::string& path, const std::string& sheet,
                               const std::vector<std::string>& columns);
