#include "client/main_window/store_status.h"

#include <QLabel>
#include <QTimer>

#include "client/app/app_context.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/qt/gbk_qt.h"
#include "common/store/file_checks.h"
#include "common/util/disk_state.h"

std::string StoreStatusText(Connection* db, DateTime now, std::uint64_t freeBytes) {
  if (!CollectorSaysDiskFull(db, now)) return {};
  return DiskFullWords() + "（剩余 "_gbk + SizeText(freeBytes) + "）"_gbk;
}

void WatchStoreStatus(QLabel* panel) {
  auto* timer = new QTimer(panel);
  QObject::connect(timer, &QTimer::timeout, panel, [panel] {
    const std::string words =
        StoreStatusText(HasMainConnection() ? &MainConnection() : nullptr, Now(), FreeBytes(ProgramFolder()));
    const bool showing = panel->property("storeFull").toBool();
    if (!words.empty()) {
      if (!showing) panel->setProperty("ownText", panel->text());
      panel->setProperty("storeFull", true);
      panel->setText(FromGbk(words));
      panel->setStyleSheet("color: red;");
    } else if (showing) {
      panel->setProperty("storeFull", false);
      panel->setText(panel->property("ownText").toString());
      panel->setStyleSheet("");
    }
  });
  timer->start(3000);
}
