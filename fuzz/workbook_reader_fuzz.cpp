// Spreadsheet files as they arrive by mail: bytes that claim to be an .xls,
// .xlsx or .csv file go through the readers of the lists' import. A refusal
// (WorkbookError) is the expected answer to damaged bytes; anything else, a
// crash, a read out of bounds or a runaway allocation, is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/spreadsheet/workbook_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first byte picks the name the file arrives under, so that text files
  // reach the CSV reader too; the content decides for workbooks.
  const std::string name = size > 0 && data[0] % 2 ? "list.csv" : "list.xls";
  try {
    const SheetCells sheet = ReadSheetBytes(bytes, name, "Sheet1");
    // ASCII labels that mutated seeds can carry, so the rows are walked too.
    SheetColumns(sheet, {"a", "b"});
  } catch (const WorkbookError&) {
  }
  return 0;
}
