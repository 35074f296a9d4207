// gleanery: the background collector.
#include <QApplication>
#include <QMessageBox>
#include <cstdlib>
#include <exception>

#include "collector/app/collector_startup.h"
#include "collector/app/collector_state.h"
#include "collector/app/dataserver.h"
#include "collector/app/host_states.h"
#include "collector/app/stale_states.h"
#include "collector/lines/line_thread.h"
#include "collector/app/server_log.h"
#include "common/core/gbk.h"
#include "common/net/host_courtesy.h"
#include "common/platform/user_folder.h"
#include "common/qt/gbk_qt.h"
#include "common/util/command_line.h"

namespace {

// Errors that reach the top of the user-interface thread go to server.log.
class CollectorApplication : public QApplication {
 public:
  using QApplication::QApplication;
  // Catches exceptions that escape an event handler, logs them, and reports the event as
  // unhandled, so the event loop keeps running.
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      ServerLog(e.what());
    } catch (...) {
      ServerLog("unknown error");
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Exits with 0, without starting anything, when the command line asked only for the program's
  // information.
  if (AnswerInfoOption(argc, argv, "gleanery",
                       "Vesko新闻定制的采集程序：按关键词搜索新闻、博客、论坛和微博，采集信息源网站和订阅网页，\n"
                       "把符合条件的信息存入数据库。通常由客户端 newsdesk 启动和结束。"))
    return 0;
  MakeUserFolder();
  CollectorApplication app(argc, argv);
  app.setApplicationName(FromGbk("Vesko新闻定制采集辅助"_gbk));
  // The collector runs without a visible window, so closing windows must not end the process.
  app.setQuitOnLastWindowClosed(false);

  StartupResult start = InitialiseCollector();
  if (start.outcome == StartupOutcome::MissingDatabase) {
    // The message box is shown only on a real display; under the offscreen platform the process
    // just exits with 1.
    if (QGuiApplication::platformName() != "offscreen")
      QMessageBox::critical(nullptr, app.applicationName(), FromGbk("丢失文件:news.mdb!"_gbk));
    return 1;
  }
  if (start.outcome != StartupOutcome::Ready) return 1;

  ApplySettings(start.settings);
  EnableHostCourtesy(true);
  // States are cleaned and restored only when startup produced a connection.
  if (start.connection) {
    ForgetStaleStates(*start.connection);
    RestoreHostStates(*start.connection);
  }
  RegisterBuiltInLines();
  // The purge thread starts only when settings were read, since it needs their days value.
  if (start.settingsRead) StartPurgeThread(start.settings.days);

  // The window takes over the connection; start.connection is empty after the move.
  TfrmDataServer_news window(start.settings, std::move(start.connection));
  const int rc = app.exec();
  // The lines have no orderly shutdown; the process simply ends.
  std::_Exit(rc);
}
