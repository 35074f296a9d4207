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
#include "client/webview/sandbox_check.h"
#include "client/widgets/screen_fit.h"
#include "client/webview/url_schemes.h"
#include "common/core/gbk.h"
#include "common/platform/pacing.h"
#include "common/platform/single_instance.h"
#include "common/platform/user_folder.h"
#include "common/util/command_line.h"

namespace {

// The client ends by quick_exit, past every destructor: what it keeps in the user's
// lock folder (the socket, the lock file) is removed by this step instead.
SingleInstanceLock* heldLock = nullptr;
RunningClientListener* openFrontDoor = nullptr;

// Forgets both when RunClient returns the ordinary way (their destructors tidy up then).
struct ForgetAtReturn {
  ~ForgetAtReturn() {
    heldLock = nullptr;
    openFrontDoor = nullptr;
  }
};

void LeaveLockFolderClean() {
  if (openFrontDoor) openFrontDoor->Close();
  if (heldLock) heldLock->Release();
}

}  // namespace

void PrepareWebEngine() {
  // The renderers run sandboxed wherever the system lets them.
  if (std::getenv("QTWEBENGINE_DISABLE_SANDBOX") == nullptr && !EngineSandboxPossible())
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  PrepareEngineProcesses();
  RegisterUrlSchemes();
}

void PrepareApplication() {
  EndEngineStartEnvironment();
  QApplication::setApplicationName(QString::fromUtf8("Vesko新闻定制"));
  // The menu entry the desktop finds the running window's icon and name by.
  QGuiApplication::setDesktopFileName(QStringLiteral("newsdesk"));
  QApplication::setWindowIcon(AppIcon());
  LoadQtTranslations();
  KeepWindowsOnScreen();
}

int RunClient(int argc, char** argv) {
  if (AnswerInfoOption(argc, argv, "newsdesk",
                       "Vesko新闻定制的客户端：关键词、栏目和订阅的结果页，新信息提醒，各项管理窗口。\n"
                       "启动时同时启动同一文件夹中的采集程序 gleanery，退出时结束它。"))
    return 0;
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
  heldLock = &lock;
  const ForgetAtReturn forget;
  std::at_quick_exit(LeaveLockFolderClean);
  MakeUserFolder();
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
  openFrontDoor = &frontDoor;
  return app.exec();
}
