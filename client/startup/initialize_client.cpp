// TfrmMain::InitializeClient: the start-up routine, step by step. A failing
// step is dropped and the next one runs, except where a step ends the routine.
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <functional>

#include "client/app/app_context.h"
#include "client/app/client_settings.h"
#include "client/app/collector_control.h"
#include "client/app/cust_log.h"
#include "client/main_window/main_window.h"
#include "client/app/prompts.h"
#include "client/maintenance/daily_backups.h"
#include "client/startup/damaged_file.h"
#include "client/app/wait_box.h"
#include "client/startup/database_probe.h"
#include "client/startup/program_files.h"
#include "client/startup/version_stamp.h"
#include "client/startup/window_layout.h"
#include "client/webview/web_view.h"
#include "common/core/gbk.h"
#include "common/net/fetch.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/qt/gbk_qt.h"
#include "client/widgets/screen_fit.h"
#include "common/store/connection.h"
#include "common/store/file_checks.h"
#include "common/store/store_place.h"
#include "common/store/upgrade_schema.h"
#include "common/util/system.h"

namespace {
using QtDate = class QDate;  // the store's QDate() names the Jet date literal

void Step(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception&) {
  }
}

void SetDate(QDateEdit* edit, DateTime t) {
  int y, m, d, h, mi, s;
  t.ToParts(y, m, d, h, mi, s);
  edit->setDate(QtDate(y, m, d));
}
}  // namespace

bool TfrmMain::InitializeClient() {
  ClientSettings& s = Settings();
  CustLog("进入初始化:"_gbk);
  page_ = PageState();
  page_.forumContent = "新闻网页"_gbk;
  page_.page = 1;
  Step([&] { setWindowTitle(FromGbk(s.softname + "V" + ProgramVersion())); });

  if (!std::filesystem::exists(CollectorPath())) {
    CustLog("丢失gleanery文件:"_gbk);
    ShowMessage("丢失文件:gleanery.exe!"_gbk);
    quitRequested_ = true;
    return false;
  }
  Step([&] {
    actions["N113"]->setText(FromGbk("退出"_gbk + s.softname + "&"));
    tray->setToolTip(windowTitle());
    statusPanels[0]->setText(FromGbk(s.softname + " V" + ProgramVersion() + " 新闻定制与监测"_gbk));
  });
  const std::unique_ptr<StorePlace> place = PlaceOf(DatabaseLocation());
  if (!place->Present()) {
    CustLog("丢失news.mdb文件:"_gbk);
    ShowMessage("丢失文件:news.mdb!"_gbk);
    quitRequested_ = true;
    return false;
  }

  if (!ProgramFolderWritable()) {
    ShowMessage(ReadOnlyFolderText(ProgramFolder()));
    quitRequested_ = true;
    return false;
  }
  Step([] { RestorePageAssets(); });

  CustLog("检查数据库是否能连上:"_gbk);
  try {
    if (DatabaseDamaged("")) throw StoreError("database disk image is malformed");
    ProbeDatabase();
  } catch (const std::exception& e) {
    if (!place->MendedHere()) {  // no file of ours to restore
      ShowMessage("连接数据库服务器出错:"_gbk + e.what());
      quitRequested_ = true;
      return false;
    }
    // A damaged file is explained in plain words and repaired from a backup or
    // from what is still readable; any other failure takes the old question.
    if (DatabaseDamaged(e.what()) ? OfferDamagedFileRepair() : RecoverDatabase(e.what())) quitRequested_ = true;
    return !quitRequested_;
  }

  Step([&] {
    const std::string before = LastStartedVersion();
    if (!before.empty() && before != FullProgramVersion())
      CustLog("程序从"_gbk + before + "升级到"_gbk + FullProgramVersion() + "，升级数据库:"_gbk);
    CustLog("检查更新数据表和字段:"_gbk);
    // An older file gets its full-text index once; the wait box shows how far it is.
    bool indexing = false;
    const auto progress = [&indexing](std::int64_t done, std::int64_t total) {
      if (!indexing) {
        indexing = true;
        ShowWaitBox();
        SetWaitText("正在建立信息检索索引，请稍候..."_gbk);
      }
      SetWaitProgress(1000, total > 0 ? static_cast<int>(done * 1000 / total) : 1000);
      // The start-up waits for the build: without this the box is never put on the
      // screen (nor redrawn) until the build has ended.
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    if (!UpgradeSchema(MainConnection(), [](const std::string& message) { ShowMessage(message); }, progress))
      quitRequested_ = true;
    else
      RecordStartedVersion();
    if (indexing) HideWaitBox();
    OpenDataConnections();
  });
  Step([&] { FillKeywordTree(""); });
  Step([&] {
    CustLog("数据备份:"_gbk);
    if (MainConnection().Place().KeepsOurBackups()) {
      // A backup that would leave the disk too little room is not begun: the log and
      // the status bar say so, and which backup is the newest.
      const BackupPlan plan = PlanStartupBackup(Now(), FreeBytes);
      if (plan.step != BackupStep::NoRoom) {
        StartBackupDatabase();
      } else {
        CustLog(NoRoomLogLine(plan));
        statusPanels[0]->setText(FromGbk(NoRoomNote(plan)));
        statusPanels[0]->setToolTip(FromGbk(NoRoomNote(plan)));
        statusPanels[0]->setStyleSheet("color: red;");
      }
    } else {
      // No file to copy: the server's database is backed up by its administrator.
      CustLog(ServerBackupNote());
      statusPanels[0]->setText(FromGbk(ServerBackupNote()));
    }
  });
  Step([&] {
    if (fillLinks) fillLinks();
  });
  Step([&] {
    s = ClientSettings();
    ReadIniSettings(s);
    ReadSysset(MainConnection(), s);
  });
  Step([&] {
    CustLog("生成过滤词:"_gbk);
    s.filterList = BuildFilterList(MainConnection());
  });
  Step([&] { ApplySettings(); });
  Step([&] { CustLog("生成声音资源:"_gbk); });
  Step([&] {
    pgc1->setCurrentIndex(0);
    SetDate(DateTimePicker2, Now());
    page_.filter.clear();
    pane_->SetZoom(100);
    const QScreen* screen = QApplication::primaryScreen();
    s.zoom = ZoomText(s.zoom, screen ? screen->geometry().width() : 1400);
  });
  Step([&] {
    Build(PageBuilder::Overview, "");
    QApplication::processEvents();
  });
  Step([&] { FillSubscriptionTree(""); });
  Step([&] {
    placeMaximised_ = OpensMaximised(s.mainwidth, s.mainheight);
    if (!placeMaximised_) PlaceWindow(this, QRect(s.mainleft, s.maintop, s.mainwidth, s.mainheight));
  });
  Step([&] {
    SetDate(DateTimePicker1, Now().AddDays(-s.days));
    if (s.p5height > 0) leftSplitter->setSizes({leftSplitter->height() - s.p5height, s.p5height});
    if (s.p2width > 0) mainSplitter->setSizes({s.p2width, mainSplitter->width() - s.p2width});
  });
  Step([&] {
    if (alertIconChanged) alertIconChanged();
  });
  CustLog("启动采集程序:"_gbk);
  if (!quitRequested_) StartCollector();
  return !quitRequested_;
}

// What the settings switch on and off in the window (start-up and settings dialog).
void TfrmMain::ApplySettings() {
  const ClientSettings& s = Settings();
  // The client's own fetches (the quick search for a new keyword) use the proxy setting.
  SetProxySettings({s.bprox, s.proxip, s.proxport});
  linksPanel->setVisible(s.showweb);
  for (const char* n : {"N17", "N34", "N25", "N26", "N37", "btn4", "ToolButton12", "ToolButton14", "ToolButton8"})
    if (QAction* a = Action(n)) a->setVisible(s.showstock);
}

void TfrmMain::ShowPlaced() {
  if (placeMaximised_)
    showMaximized();
  else
    showNormal();
}

void TfrmMain::StartTimers() {
  tmr1->start();
  autoRefresh_->start();
  if (startWatchers) startWatchers();
}
