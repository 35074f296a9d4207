#pragma once
// Writing a list as comma-separated text: UTF-8 with a byte-order mark, so
// that spreadsheet programs read the Chinese right; CRLF line ends; fields
// quoted where they hold a comma, a quote, a line break or edge blanks; a cell
// that a spreadsheet program would take for a formula gets a single quote in
// front (client/spreadsheet/formula_guard.h).
#include <string>

#include "client/spreadsheet/text_table.h"

std::string CsvText(const TextTable& table);
// Writes the file at `path` (UTF-8, replaced). Throws std::runtime_error (GBK).
void WriteCsvFile(const std::string& path, const TextTable& table);
