#include "client/spreadsheet/column_widths.h"

#include <algorithm>

namespace {
constexpr int kMaxColumnChars = 80;
}

std::vector<int> FittedColumnWidths(const TextTable& table) {
  // GBK: a Chinese character is two bytes and about two digits wide.
  std::vector<int> width(table.labels.size(), 0);
  for (std::size_t c = 0; c < width.size(); ++c) width[c] = static_cast<int>(table.labels[c].size()) + 1;
  for (const auto& row : table.rows)
    for (std::size_t c = 0; c < row.size() && c < width.size(); ++c)
      width[c] = std::max(width[c], static_cast<int>(row[c].size()));
  for (int& w : width) w = std::min(w + 2, kMaxColumnChars);
  return width;
}
