#include "client/spreadsheet/sheet_cells.h"

#include "common/text/byte_text.h"

bool SameTextNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && bytetext::MatchesNoCaseAt(a, b, 0);
}

std::size_t ChooseSheet(const std::vector<std::string>& names, const std::string& wanted) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (SameTextNoCase(names[i], wanted)) return i;
  return 0;
}
