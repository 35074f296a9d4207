/*
 * Decides at start-up whether news.mdb is damaged and walks the user through repairing it. The
 * newest backup that passes QuickCheck is offered first. On "no", or when no backup passes,
 * reading the still-readable rows into a new file is offered. Refusing both leaves the file as it
 * is. Each repair runs through Repaired, which shows the result, or logs the failure and says so.
 */
#include "client/startup/damaged_file.h"

#include <functional>

#include "client/app/app_context.h"
#include "client/app/cust_log.h"
#include "client/app/prompts.h"
#include "client/maintenance/daily_backups.h"
#include "client/maintenance/file_restore.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/file_checks.h"
#include "common/store/file_health.h"

namespace {

const char* const kCaption = "数据文件已损坏";

std::string Explanation() {
  return "数据文件 news.mdb 已经损坏，部分内容无法读取（常见原因：突然断电、磁盘故障或程序被强行结束）。"
         "\n本软件现在不能使用它，采集程序也已停止。\n\n"_gbk;
}

// The newest backup that passes its check; empty path when there is none.
BackupFile LastGoodBackup() {
  // Backups are checked one after another until one passes, so a damaged copy is passed over for
  // the next one.
  for (const BackupFile& b : ListBackups())
    if (QuickCheck(b.path)) return b;
  return {};
}

// True only when the repair returns. Any std::exception is logged with `what` as its prefix and
// ends in a message, and the caller goes on without quitting.
bool Repaired(const char* what, const std::function<FileRestore()>& repair) {
  try {
    ShowMessage(FileRestoredText(repair()));
    return true;
  } catch (const std::exception& e) {
    CustLog(Utf8ToGbk(what) + e.what() + " ");
    ShowMessage("恢复没有成功，数据文件保持原样。请确认磁盘有足够的空间后重新启动本软件再试。"_gbk, Utf8ToGbk(kCaption));
    return false;
  }
}

}  // namespace

bool DatabaseDamaged(const std::string& probeError) {
  // An empty probeError skips straight to the file's own check.
  if (!probeError.empty() && FaultOfMessage(probeError) == FileFault::Damaged) return true;
  return DamagedAtStart(DatabasePath());
}

bool OfferDamagedFileRepair() {
  CustLog("数据文件损坏:"_gbk);
  const std::string caption = Utf8ToGbk(kCaption);
  // The aside name is made once: the questions show it, and whichever repair runs keeps the
  // damaged file under that same name.
  const std::string aside = AsideName("damaged", Now());
  const std::string keptAs = "\n损坏的文件将保留为 "_gbk + aside.substr(aside.rfind('/') + 1) + "。"_gbk;
  std::string text = Explanation();
  const BackupFile backup = LastGoodBackup();
  if (!backup.path.empty()) {
    const std::string question = text + "是否用最近一份完好的备份恢复？\n备份日期："_gbk + backup.date + "，其中有 "_gbk +
                                 ItemCountText(backup.items) + "信息。"_gbk + keptAs +
                                 "\n\n选“否”可改为从损坏的文件中读出尚能读取的数据。"_gbk;
    if (AskYesNo(question, caption))
      return Repaired("恢复备份失败:", [&] { return RestoreFromBackup(backup.path, aside); });
    // After a refused backup, the second question leaves out the explanation already shown.
    text.clear();
  }
  const std::string question =
      text + "是否从损坏的文件中读出尚能读取的数据，存入一个新的数据文件？"_gbk + keptAs;
  if (AskYesNo(question, caption)) return Repaired("读出数据失败:", [&] { return RecoverReadableData(aside); });
  ShowMessage("数据文件仍是损坏的，本次启动不读取数据，也不启动采集程序。\n下次启动时会再次提供恢复办法。"_gbk, caption);
  return false;
}
