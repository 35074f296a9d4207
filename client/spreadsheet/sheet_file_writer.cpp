#include "client/spreadsheet/sheet_file_writer.h"

#include <filesystem>

#include "client/spreadsheet/csv_writer.h"
#include "client/spreadsheet/workbook_writer.h"
#include "client/spreadsheet/xlsx_writer.h"
#include "common/text/byte_text.h"

SheetFileType SheetFileTypeOf(const std::string& path, bool* known) {
  const std::string ext = bytetext::LowerAsciiText(std::filesystem::path(path).extension().string());
  const SheetFileType type = ext == ".xlsx" ? SheetFileType::Xlsx : ext == ".csv" ? SheetFileType::Csv : SheetFileType::Xls;
  if (known) *known = ext == ".xls" || ext == ".xlsx" || ext == ".csv";
  return type;
}

const char* SheetFileExtension(SheetFileType type) {
  switch (type) {
    case SheetFileType::Xlsx: return ".xlsx";
    case SheetFileType::Csv: return ".csv";
    case SheetFileType::Xls: break;
  }
  return ".xls";
}

void WriteSheetFile(const std::string& path, const TextTable& table) {
  switch (SheetFileTypeOf(path)) {
    case SheetFileType::Xlsx: WriteXlsxWorkbook(path, table); return;
    case SheetFileType::Csv: WriteCsvFile(path, table); return;
    case SheetFileType::Xls: WriteWorkbook(path, table); return;
  }
}
