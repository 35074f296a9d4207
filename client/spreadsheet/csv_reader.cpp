/*
 * Turns CSV or tab-separated bytes into cells: the text is brought to UTF-8, the separator is
 * chosen from the first line, and one pass with a quoted flag splits fields and rows.
 */
#include "client/spreadsheet/csv_reader.h"

#include <string>

#include "client/spreadsheet/formula_guard.h"
#include "client/spreadsheet/text_decoding.h"
#include "common/core/gbk.h"

namespace {

// A UTF-8 or UTF-16LE byte order mark decides; otherwise valid UTF-8 is kept and anything else is
// read as GBK.
std::string AsUtf8(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return CheckedUtf8(bytes.substr(3));
  if (bytes.substr(0, 2) == "\xFF\xFE") return Utf16LeToUtf8(bytes.substr(2));
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return GbkToUtf8(bytes);
}

}  // namespace

SheetCells ReadCsvSheet(std::string_view file) {
  const std::string text = AsUtf8(file);
  // A file whose first line has tabs and no comma is tab-separated.
  const std::string firstLine = text.substr(0, text.find_first_of("\r\n"));
  const char separator = firstLine.find(',') == std::string::npos && firstLine.find('\t') != std::string::npos ? '\t' : ',';
  SheetCells sheet;
  std::uint32_t row = 0, column = 0;
  std::string field;
  bool quoted = false, any = false;
  // Empty fields are not stored but still advance the column, so "a,,b" puts b in column 2.
  auto endField = [&] {
    if (!field.empty()) sheet.Add(row, column, UnguardFormulaLead(field));
    field.clear();
    ++column;
  };
  auto endRow = [&] {
    endField();
    ++row;
    column = 0;
    any = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Inside quotes a doubled quote is one quote, and separators and line breaks are kept as text.
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
      continue;
    }
    any = true;
    if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      endField();
    } else if (c == '\r' || c == '\n') {
      // CRLF ends one row; a blank line still advances the row.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      endRow();
    } else {
      field += c;
    }
  }
  // After a trailing line break nothing is pending, so no empty row follows it.
  if (any || !field.empty()) endField();
  return sheet;
}
