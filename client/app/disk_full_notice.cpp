/*
 * Builds the full-disk message with the free space on the program folder's disk, and shows it at
 * most once a minute. InstallDiskFullNotice registers a file-fault listener that ignores every
 * fault except DiskFull. It passes that fault to SayDiskFull as a queued call on the application
 * object, so the box opens on that object's thread whatever thread met the fault.
 */
#include "client/app/disk_full_notice.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>

#include "client/app/prompts.h"
#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/store/file_checks.h"
#include "common/store/file_health.h"

std::string DiskFullNoticeText(const std::string& what, std::uint64_t freeBytes) {
  return "磁盘已满，"_gbk + what + "没能保存（磁盘剩余 "_gbk + SizeText(freeBytes) +
         "）。\n请删除不需要的文件，腾出磁盘空间后再试。"_gbk;
}

void SayDiskFull(const std::string& what) {
  static std::chrono::steady_clock::time_point last{};
  const auto now = std::chrono::steady_clock::now();
  // The zero time point marks "never shown", so the first call always shows. A skipped call does
  // not move `last`: with shows at 0 s, skips at 30 s, and a show again at 61 s.
  if (last != std::chrono::steady_clock::time_point{} && now - last < std::chrono::minutes(1)) return;
  last = now;
  ShowMessage(DiskFullNoticeText(what, FreeBytes(ProgramFolder())), "磁盘已满"_gbk);
}

void InstallDiskFullNotice() {
  SetFileFaultListener([](FileFault fault, const std::string&) {
    // Without an application object there is no event loop to queue on, so the fault is dropped.
    if (fault != FileFault::DiskFull || !QCoreApplication::instance()) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { SayDiskFull("刚才的更改"_gbk); }, Qt::QueuedConnection);
  });
}
