#include "common/util/command_line.h"

#include <cstdio>
#include <cstring>

#include "common/util/system.h"

namespace {
constexpr char kCommon[] =
    "选项：\n"
    "  --version  显示版本后退出\n"
    "  --help     显示本说明后退出\n"
    "\n"
    "数据文件夹（news.mdb、news.ini、image/、日志和备份）：\n"
    "  程序所在文件夹可写时（便携版）就是该文件夹；安装版使用\n"
    "  $XDG_DATA_HOME/newsdesk（默认 ~/.local/share/newsdesk），首次启动时\n"
    "  由 /usr/share/newsdesk 中的模板建立，卸载程序后仍然保留。\n"
    "\n"
    "环境变量：\n"
    "  NEWSDESK_HOME  指定数据文件夹\n"
    "  NEWSDESK_PACE  程序中各处等待时间的倍数（默认 1，0 表示不等待）\n";
}  // namespace

bool AnswerInfoOption(int argc, char** argv, const std::string& program, const std::string& summary) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", program.c_str(), FullProgramVersion().c_str());
      return true;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("用法：%s [--version | --help]\n%s\n\n%s", program.c_str(), summary.c_str(), kCommon);
      return true;
    }
  }
  return false;
}
