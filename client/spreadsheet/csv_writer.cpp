#include "client/spreadsheet/csv_writer.h"

#include <fstream>
#include <stdexcept>

#include "client/spreadsheet/formula_guard.h"
#include "common/core/gbk.h"

namespace {

void Field(std::string& out, const std::string& gbk) {
  const std::string text = GuardFormulaLead(GbkToUtf8(gbk));
  const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' ' || text.front() == '\t'));
  if (!quote) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void Line(std::string& out, const std::vector<std::string>& cells, std::size_t width) {
  for (std::size_t c = 0; c < width; ++c) {
    if (c) out += ',';
    if (c < cells.size()) Field(out, cells[c]);
  }
  out += "\r\n";
}

}  // namespace

std::string CsvText(const TextTable& table) {
  std::string out = "\xEF\xBB\xBF";
  Line(out, table.labels, table.labels.size());
  for (const auto& row : table.rows) Line(out, row, table.labels.size());
  return out;
}

void WriteCsvFile(const std::string& path, const TextTable& table) {
  const std::string text = CsvText(table);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("无法创建文件:"_gbk + Utf8ToGbk(path));
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
  f.close();
  if (!f) throw std::runtime_error("无法写入文件:"_gbk + Utf8ToGbk(path));
}
