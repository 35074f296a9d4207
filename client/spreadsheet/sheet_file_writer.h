#pragma once
// Writing a list to the kind of file its name asks for: ".xlsx" an Excel
// 2007+ workbook, ".csv" comma-separated text, anything else an Excel 97-2003
// workbook (the lists' default).
#include <string>

#include "client/spreadsheet/text_table.h"

enum class SheetFileType { Xls, Xlsx, Csv };

// The type named by the file name's extension (ASCII case ignored), Xls for
// any other; `known`, when given, says whether the extension was one of the three.
SheetFileType SheetFileTypeOf(const std::string& path, bool* known = nullptr);
// The extension the dialogs add for a type: ".XLS", ".XLSX", ".CSV".
const char* SheetFileExtension(SheetFileType type);
// Writes the file (replaced). Throws std::runtime_error (GBK) when it cannot.
void WriteSheetFile(const std::string& path, const TextTable& table);
