#pragma once
// A sheet of text as the lists travel: the labels of row 1 and the rows below.
// All text is GBK.
#include <string>
#include <vector>

struct TextTable {
  std::vector<std::string> labels;
  std::vector<std::vector<std::string>> rows;
};
