#pragma once
// One worksheet as a reader found it: the cells present, each as the text a
// person sees in it (UTF-8). The sheet's size is what its cells span, never
// what the file claims.
#include <cstdint>
#include <string>
#include <vector>

struct SheetCell {
  std::uint32_t row;      // 0-based
  std::uint32_t column;   // 0-based
  std::uint32_t text;     // index into SheetCells::texts
};

// A text shown by many cells (a shared string) is held once: a small file
// whose cells all point at one long string cannot make the reader copy it
// for every cell.
struct SheetCells {
  std::string name;                 // UTF-8
  std::vector<std::string> texts;   // UTF-8
  std::vector<SheetCell> cells;

  const std::string& TextOf(const SheetCell& c) const { return texts[c.text]; }
  // A cell with a text of its own.
  void Add(std::uint32_t row, std::uint32_t column, std::string text) {
    texts.push_back(std::move(text));
    cells.push_back({row, column, static_cast<std::uint32_t>(texts.size() - 1)});
  }
  // A cell showing texts[text], which the caller knows to exist.
  void AddShared(std::uint32_t row, std::uint32_t column, std::uint32_t text) { cells.push_back({row, column, text}); }
};

// Equal texts, ASCII letters folded.
bool SameTextNoCase(const std::string& a, const std::string& b);
// The sheet the lists are read from: the one named `wanted` (ASCII case
// ignored) when there is one, else the first worksheet.
std::size_t ChooseSheet(const std::vector<std::string>& names, const std::string& wanted);
