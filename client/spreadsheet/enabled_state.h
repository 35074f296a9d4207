#pragma once
// The enabled state of an imported row, as people write it in a spreadsheet:
// 启用/未启用, 是/否, 有效/无效, yes/no, true/false, 1/0, ✓/✗ and their kin.
#include <optional>
#include <string>

// true for an enabled word (and for an empty cell: a row is enabled unless it
// says otherwise), false for a disabled one, nothing for a word it does not know.
// `cell` is GBK; blanks around it and the case of Latin letters do not matter.
std::optional<bool> ReadEnabledState(const std::string& cell);
