/*
 * Reads one sheet of a spreadsheet file and extracts the named columns as GBK text. ReadSheetFile
 * loads the whole file. ReadSheetBytes then picks a reader by content: a compound file goes to the
 * .xls reader, a zip to the .xlsx reader, and only after both checks fail does the name's
 * extension allow CSV. SheetColumns sorts the cells that have text by row and column and finds
 * each wanted label in the first such row. It gathers the later rows into a TextTable, converting
 * each text to GBK once and refusing a table larger than kMaxListBytes.
 */
#include "client/spreadsheet/workbook_reader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "client/spreadsheet/compound_file_reader.h"
#include "client/spreadsheet/csv_reader.h"
#include "client/spreadsheet/xls_reader.h"
#include "client/spreadsheet/xlsx_reader.h"
#include "common/core/gbk.h"
#include "common/text/byte_text.h"

namespace {

// Compares the extension, dot included, after ASCII lowercasing; "data.CSV" matches ".csv", while
// a name without an extension yields "" and matches nothing.
bool HasExtension(const std::string& name, const char* lowerExtension) {
  const std::string ext = bytetext::LowerAsciiText(std::filesystem::path(name).extension().string());
  return ext == lowerExtension;
}

std::string Trimmed(std::string_view s) { return std::string(bytetext::TrimBlanks(s)); }

// The most text a list read from a file may hold (GBK bytes).
constexpr std::size_t kMaxListBytes = 64u << 20;

}  // namespace

SheetCells ReadSheetBytes(std::string_view bytes, const std::string& name, const std::string& sheet) {
  if (IsCompoundFile(bytes)) return ReadXlsSheet(bytes, sheet);
  if (IsZipFile(bytes)) return ReadXlsxSheet(bytes, sheet);
  // Content is tested first, so a compound or zip file saved under a .csv name is still read as a
  // workbook.
  if (HasExtension(name, ".csv") || HasExtension(name, ".txt")) return ReadCsvSheet(bytes);
  throw WorkbookError(NotASpreadsheetText());
}

SheetCells ReadSheetFile(const std::string& path, const std::string& sheet) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw WorkbookError("无法打开文件"_gbk);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // bad() catches a read that failed part way; reaching the end of the file sets only eof and
  // fail, so those are not tested.
  if (in.bad()) throw WorkbookError("无法打开文件"_gbk);
  return ReadSheetBytes(bytes, path, sheet);
}

TextTable SheetColumns(const SheetCells& sheet, const std::vector<std::string>& columns) {
  std::vector<const SheetCell*> cells;
  cells.reserve(sheet.cells.size());
  // Cells with an out-of-range text index or empty text are dropped, so the first row kept is the
  // first row that holds text.
  for (const SheetCell& c : sheet.cells)
    if (c.text < sheet.texts.size() && !sheet.TextOf(c).empty()) cells.push_back(&c);
  // stable_sort keeps file order among cells at the same row and column, so a later duplicate
  // overwrites an earlier one further down.
  std::stable_sort(cells.begin(), cells.end(), [](const SheetCell* a, const SheetCell* b) {
    return a->row != b->row ? a->row < b->row : a->column < b->column;
  });
  // Each text converted once, however many cells show it.
  std::vector<std::optional<std::string>> gbk(sheet.texts.size());
  // Converts a text to GBK on first use and caches it by index; the returned reference stays valid
  // because gbk is never resized.
  auto text = [&](const SheetCell* c) -> const std::string& {
    if (!gbk[c->text]) gbk[c->text] = Utf8ToGbk(sheet.texts[c->text]);
    return *gbk[c->text];
  };
  std::vector<std::uint32_t> at;
  for (const std::string& wanted : columns) {
    bool found = false;
    // Only cells of the first kept row are searched. With no cells at all the loop does not run
    // and the first label throws. When a label appears twice, the first match wins.
    for (std::size_t i = 0; i < cells.size() && cells[i]->row == cells[0]->row && !found; ++i)
      if (SameTextNoCase(Trimmed(text(cells[i])), wanted)) {
        at.push_back(cells[i]->column);
        found = true;
      }
    // Throws on the first missing label, with that label appended to the message.
    if (!found) throw WorkbookError("找不到列"_gbk + wanted);
  }
  TextTable table;
  table.labels = columns;
  // Running total of GBK bytes put into the table, overwritten duplicates included.
  std::size_t bytes = 0;
  std::size_t i = 0;
  while (i < cells.size() && cells[i]->row == cells[0]->row) ++i;
  // Rows are handled one row number at a time; the label row was skipped just above. Gaps in the
  // row numbers are not filled with empty rows.
  while (i < cells.size()) {
    const std::uint32_t row = cells[i]->row;
    // Wanted columns with no cell in this row stay empty strings.
    std::vector<std::string> values(at.size());
    bool any = false;
    for (; i < cells.size() && cells[i]->row == row; ++i)
      for (std::size_t k = 0; k < at.size(); ++k)
        if (cells[i]->column == at[k]) {
          // Many cells showing one long shared string would make the list far
          // larger than its file; no list of the product comes near this.
          bytes += text(cells[i]).size();
          // e.g. a 1 MiB shared string shown in 65 wanted cells reaches 68,157,440 bytes, above
          // 67,108,864, and throws.
          if (bytes > kMaxListBytes) throw WorkbookError("文件中的文字过多，不能作为列表导入"_gbk);
          values[k] = text(cells[i]);   // a later cell at the same place wins
          any = true;
        }
    // A row with text only outside the wanted columns adds nothing.
    if (any) table.rows.push_back(std::move(values));
  }
  return table;
}

TextTable ReadWorksheetColumns(const std::string& path, const std::string& sheet,
                               const std::vector<std::string>& columns) {
  // The returned table holds its own strings, taken from the temporary SheetCells.
  return SheetColumns(ReadSheetFile(path, sheet), columns);
}
