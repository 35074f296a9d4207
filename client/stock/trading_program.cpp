#include "client/stock/trading_program.h"

#include <Qt>
#include <filesystem>
#include <string>
#include <vector>

#include "client/app/client_settings.h"
#include "client/app/prompts.h"
#include "common/core/gbk.h"
#include "common/platform/processes.h"
#include "common/util/system.h"

namespace {

std::string Missing(const std::string& jysoft) {
  return "交易软件:"_gbk + jysoft + "不存在，请先在系统设置中设置交易软件!"_gbk;
}

bool FileExists(const std::string& gbkPath) {
  std::error_code ec;
  return std::filesystem::is_regular_file(GbkToUtf8(gbkPath), ec);
}

std::string FileNameOf(const std::string& gbkPath) {
  return std::filesystem::path(GbkToUtf8(gbkPath)).filename().string();
}

// Raises a window of the process with the window system's tools, where there are any.
void RaiseWindowOf(pid_t pid) {
  std::error_code ec;
  for (const char* tool : {"/usr/bin/xdotool", "/usr/local/bin/xdotool"})
    if (std::filesystem::exists(tool, ec)) {
      StartDetached(tool, {"search", "--onlyvisible", "--pid", std::to_string(pid), "windowactivate"});
      return;
    }
}

}  // namespace

std::string BringUpTradingProgram(const std::string& jysoft) {
  if (jysoft.empty()) return "请先在系统设置中设置交易软件!"_gbk;
  if (!FileExists(jysoft)) return Missing(jysoft);
  // The last running copy (exact, case-sensitive file name) is brought forward.
  const std::string name = FileNameOf(jysoft);
  pid_t found = 0;
  for (const ProcessInfo& p : ListOwnProcesses())
    if (p.name == name) found = p.pid;
  if (found) {
    RaiseWindowOf(found);
    return {};
  }
  // Not a program of its own: opened as the desktop opens such a file.
  if (!StartDetached(GbkToUtf8(jysoft))) StartDetached("xdg-open", {GbkToUtf8(jysoft)});
  return {};
}

std::string EndTradingProgram(const std::string& jysoft) {
  if (jysoft.empty()) return {};
  if (!FileExists(jysoft)) return Missing(jysoft);
  KillProcessesByName(FileNameOf(jysoft));
  return {};
}

bool HandleTradingKey(int key, const ClientSettings& settings, bool webPageShowing,
                      const std::function<void()>& myNews) {
  if (!settings.showstock || (key != Qt::Key_F1 && key != Qt::Key_F12)) return false;
  std::string message;
  if (key == Qt::Key_F1) {
    message = BringUpTradingProgram(settings.jysoft);
  } else {
    if (webPageShowing && myNews) myNews();
    message = EndTradingProgram(settings.jysoft);
  }
  if (!message.empty()) ShowMessage(message);
  return true;
}
