#include "client/spreadsheet/enabled_state.h"

#include "common/core/gbk.h"
#include "common/text/byte_text.h"

std::optional<bool> ReadEnabledState(const std::string& cell) {
  static const char* const kOn[] = {"启用", "已启用", "启动", "开启", "打开", "开", "是", "有效", "正常", "使用",
                                    "√", "y", "yes", "true", "t", "1", "on", "enabled", "enable",
                                    "active", "valid", "ok"};
  static const char* const kOff[] = {"未启用", "不启用", "停用", "已停用", "禁用", "已禁用", "关闭", "关", "否",
                                     "不", "无效", "暂停", "不使用", "×", "n", "no", "false", "f",
                                     "0", "off", "disabled", "disable", "inactive", "invalid"};
  const auto first = cell.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return true;
  const std::string word =
      bytetext::LowerAsciiText(cell.substr(first, cell.find_last_not_of(" \t\r\n") - first + 1));
  for (const char* on : kOn)
    if (word == Utf8ToGbk(on)) return true;
  for (const char* off : kOff)
    if (word == Utf8ToGbk(off)) return false;
  return std::nullopt;
}
