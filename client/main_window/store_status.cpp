/*
 * Works out and shows the status bar's word on the store. ServerStatusText and StoreStatusText
 * choose the words from the server's reach, the collector's disk state and the time.
 * WatchStoreStatus polls them on a timer and swaps them into a panel. It keeps the panel's own
 * text in dynamic properties so that text comes back once the words clear.
 */
#include "client/main_window/store_status.h"

#include <QLabel>
#include <QTimer>

#include "client/app/app_context.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "common/store/file_checks.h"
#include "common/store/server_reach.h"
#include "common/store/store_place.h"
#include "common/util/disk_state.h"

std::string ServerStatusText(const ServerReach& reach, DateTime now) {
  if (reach.unreachable) return "数据库服务器无法连接，正在重试（"_gbk + FormatTime(reach.lostAt) + " 起）"_gbk;
  // A zero day count means no answer has been recorded; answered at 10:00:00, the words show until
  // just before 10:01:00.
  if (reach.answeredAt.days > 0 && now < reach.answeredAt.AddSeconds(kServerBackShownSeconds))
    return "数据库服务器已恢复连接（"_gbk + FormatTime(reach.answeredAt) + "）"_gbk;
  return {};
}

std::string StoreStatusText(Connection* db, DateTime now, std::uint64_t freeBytes) {
  if (db && db->Place().MayGoAway()) {
    const std::string server = ServerStatusText(CurrentServerReach(), now);
    if (!server.empty()) return server;
  }
  // The server's words outrank the disk-full words.
  if (!CollectorSaysDiskFull(db, now)) return {};
  return DiskFullWords() + "（剩余 "_gbk + SizeText(freeBytes) + "）"_gbk;
}

void WatchStoreStatus(QLabel* panel) {
  // Parented to the panel, so the timer goes with it; its first tick comes three seconds after
  // start.
  auto* timer = new QTimer(panel);
  QObject::connect(timer, &QTimer::timeout, panel, [panel] {
    Connection* db = HasMainConnection() ? &MainConnection() : nullptr;
    if (db && db->Place().MayGoAway() && CurrentServerReach().unreachable) {
      try {
        // The query only makes the connection try the server again; its result and any failure are
        // dropped.
        db->Scalar("select count(*) from cjzt");
      } catch (const std::exception&) {
      }
    }
    const std::string words = StoreStatusText(db, Now(), FreeBytes(ProgramFolder()));
    const bool showing = panel->property("storeWord").toBool();
    if (!words.empty()) {
      // The own text is saved only on the switch to a warning, so later ticks never save the
      // warning itself.
      if (!showing) panel->setProperty("ownText", panel->text());
      panel->setProperty("storeWord", true);
      panel->setText(FromGbk(words));
      // Green only for the words of a server that answers again; every other warning is red.
      const bool good = db && db->Place().MayGoAway() && !CurrentServerReach().unreachable &&
                        words == ServerStatusText(CurrentServerReach(), Now());
      panel->setStyleSheet(good ? "color: #006000;" : "color: red;");
    } else if (showing) {
      panel->setProperty("storeWord", false);
      panel->setText(panel->property("ownText").toString());
      panel->setStyleSheet("");
    }
  });
  timer->start(3000);
}
