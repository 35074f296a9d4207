/*
 * Writes a TextTable as one .xlsx worksheet through libxlsxwriter. The labels go in bold in the
 * first row and each table row follows below. Every cell within the label count is written, blanks
 * included, so that the borders form a full grid. Text is turned from GBK to UTF-8 for the
 * library, and the errors thrown carry GBK text. Nothing reaches the file until workbook_close,
 * whose error becomes an exception.
 */
#include "client/spreadsheet/xlsx_writer.h"

#include <xlsxwriter.h>

#include <stdexcept>

#include "client/spreadsheet/column_widths.h"
#include "common/core/gbk.h"

namespace {

// Rows an .xlsx worksheet holds, the label row included.
constexpr std::size_t kMaxXlsxRows = 1048576;

// The format is created inside the workbook and lives until the workbook is closed.
lxw_format* CellFormat(lxw_workbook* book, bool bold) {
  lxw_format* f = workbook_add_format(book);
  format_set_font_name(f, "Arial");
  format_set_font_size(f, 13);
  if (bold) format_set_bold(f);
  format_set_border(f, LXW_BORDER_MEDIUM);
  format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
  return f;
}

}  // namespace

void WriteXlsxWorkbook(const std::string& path, const TextTable& table, const std::string& sheetName) {
  // The + 1 is for the label row: 1,048,575 data rows fill the sheet exactly, and one more is
  // refused before any file is created.
  if (table.rows.size() + 1 > kMaxXlsxRows) throw std::runtime_error("行数超过了工作表的上限"_gbk);
  lxw_workbook* book = workbook_new(path.c_str());
  if (!book) throw std::runtime_error("无法创建文件:"_gbk + Utf8ToGbk(path));
  lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName.c_str());
  lxw_format* label = CellFormat(book, true);
  lxw_format* cell = CellFormat(book, false);
  // widths is indexed by label position, one width for each label column.
  const std::vector<int> widths = FittedColumnWidths(table);
  for (std::size_t c = 0; c < table.labels.size(); ++c) {
    worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths[c], nullptr);
    worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), GbkToUtf8(table.labels[c]).c_str(), label);
  }
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const auto& row = table.rows[r];
    // Cells past the end of a short row, and empty strings, are written as blank cells that still
    // carry the border format. Values in columns beyond the labels are not written.
    for (std::size_t c = 0; c < table.labels.size(); ++c) {
      const auto at = static_cast<lxw_row_t>(r + 1);
      if (c < row.size() && !row[c].empty())
        worksheet_write_string(sheet, at, static_cast<lxw_col_t>(c), GbkToUtf8(row[c]).c_str(), cell);
      else
        worksheet_write_blank(sheet, at, static_cast<lxw_col_t>(c), cell);
    }
  }
  // The workbook's content is written to disk here, so a full disk or a locked path shows up only
  // at this point.
  const lxw_error result = workbook_close(book);
  if (result != LXW_NO_ERROR)
    throw std::runtime_error("无法写入文件:"_gbk + Utf8ToGbk(path) + " (" + lxw_strerror(result) + ")");
}
