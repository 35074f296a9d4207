#include "client/spreadsheet/workbook_reader.h"

#include <freexl.h>

#include <cstdio>
#include <memory>

#include "common/core/gbk.h"

namespace {

struct Closer {
  void operator()(const void* handle) const { freexl_close(handle); }
};
using Handle = std::unique_ptr<const void, Closer>;

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

std::string NumberText(double v) {
  char buf[64];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    double back = 0;
    std::sscanf(buf, "%lf", &back);
    if (back == v) break;
  }
  return buf;
}

// The cell as text (GBK); empty for an empty cell.
std::string CellText(const void* handle, unsigned row, unsigned short col) {
  FreeXL_CellValue cell;
  if (freexl_get_cell_value(handle, row, col, &cell) != FREEXL_OK) return {};
  switch (cell.type) {
    case FREEXL_CELL_INT: return std::to_string(cell.value.int_value);
    case FREEXL_CELL_DOUBLE: return NumberText(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      return cell.value.text_value ? Utf8ToGbk(cell.value.text_value) : std::string();
    default: return {};
  }
}

}  // namespace

TextTable ReadWorksheetColumns(const std::string& path, const std::string& sheet,
                               const std::vector<std::string>& columns) {
  const void* raw = nullptr;
  const int opened = freexl_open(path.c_str(), &raw);
  Handle handle(raw);
  if (opened != FREEXL_OK || !raw)
    throw WorkbookError("不是可以读取的Excel文件(错误码 "_gbk + std::to_string(opened) + ")");

  unsigned int sheets = 0;
  freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheets);
  int found = -1;
  for (unsigned int i = 0; i < sheets && found < 0; ++i) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(raw, static_cast<unsigned short>(i), &name) == FREEXL_OK && name &&
        SameNoCase(Utf8ToGbk(name), sheet))
      found = static_cast<int>(i);
  }
  if (found < 0) throw WorkbookError("找不到工作表"_gbk + sheet);
  if (freexl_select_active_worksheet(raw, static_cast<unsigned short>(found)) != FREEXL_OK)
    throw WorkbookError("无法读取工作表"_gbk + sheet);

  unsigned int rows = 0;
  unsigned short cols = 0;
  freexl_worksheet_dimensions(raw, &rows, &cols);

  std::vector<unsigned short> at;
  for (const std::string& wanted : columns) {
    int match = -1;
    for (unsigned short c = 0; c < cols && match < 0 && rows > 0; ++c)
      if (SameNoCase(Trimmed(CellText(raw, 0, c)), wanted)) match = c;
    if (match < 0) throw WorkbookError("找不到列"_gbk + wanted);
    at.push_back(static_cast<unsigned short>(match));
  }

  TextTable table;
  table.labels = columns;
  for (unsigned int r = 1; r < rows; ++r) {
    std::vector<std::string> row;
    bool any = false;
    for (unsigned short c : at) {
      row.push_back(CellText(raw, r, c));
      any = any || !row.back().empty();
    }
    if (any) table.rows.push_back(std::move(row));
  }
  return table;
}
