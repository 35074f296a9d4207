#include "client/startup/program_entry.h"

#include <cstdlib>

#include "client/app/app_icon.h"
#include "client/app/client_settings.h"
#include "client/app/disk_full_notice.h"
#include "client/main_window/main_window.h"
#include "client/maintenance/compaction.h"
#include "client/app/prompts.h"
#include "client/startup/client_application.h"
#include "client/startup/qt_translations.h"
#include "client/startup/running_client.h"
#include "client/startup/splash.h"
#include "client/webview/engine_profile.h"
#include "client/widgets/screen_fit.h"
#include "client/webview/url_schemes.h"
#include "common/core/gbk.h"
#include "common/platform/pacing.h"
#include "common/platform/single_instance.h"

void PrepareWebEngine() {
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  PrepareEngineProcesses();
  RegisterUrlSchemes();
}

void PrepareApplication() {
  EndEngineStartEnvironment();
  QApplication::setApplicationName(QString::fromUtf8("Vesko新闻定制"));
  QApplication::setWindowIcon(AppIcon());
  LoadQtTranslations();
  KeepWindowsOnScreen();
}

int RunClient(int argc, char** argv) {
  SingleInstanceLock lock("hkOneCopy");
  PrepareWebEngine();
  ClientApplication app(argc, argv);
  PrepareApplication();
  if (!lock.Acquired()) {
    // The running client shows its window first; then this one says why it ends.
    BringRunningClientToFront(RunningClientSocket());
    ShowMessage("系统已运行，请不要重复运行!"_gbk, "提醒"_gbk);
    return 0;
  }
  InstallUrlSchemeHandlers();
  InstallDiskFullNotice();

  auto* splash = new TflashFrm;
  splash->Start();
  TfrmMain window;
  splash->SetProgress(20);
  RunStartupCompaction();
  Pause(800);
  if (!window.InitializeClient() || window.QuitRequested()) {
    delete splash;
    return 0;
  }
  window.StartTimers();
  splash->SetProgress(80);
  Pause(300);
  splash->SetProgress(100);
  Pause(300);
  splash->FadeAndClose();
  window.ShowPlaced();
  RunningClientListener frontDoor;
  QObject::connect(&frontDoor, &RunningClientListener::frontRequested, &window, &TfrmMain::BringToFront);
  frontDoor.Listen(RunningClientSocket());
  return app.exec();
}
