// The web engine as the client sets it up (pages drawn on the processor, no OpenGL
// context, one renderer): the result pane and the built-in browser paint the pages
// they load, after the pages' scripts have run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWebEnginePage>

#include <functional>
#include <memory>

#include "client/app/app_context.h"
#include "client/app/client_settings.h"
#include "client/browser/browser_opener.h"
#include "client/browser/browser_window.h"
#include "client/startup/program_entry.h"
#include "client/webview/web_view.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_program_folder.h"
#include "tests/support/test_hooks.h"

namespace {
BeforeApplicationHook clientEngine([] { PrepareWebEngine(); });

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Red in the markup, blue once the script has run.
const char* const kPage =
    "<html><head><title>drawn</title></head><body style='margin:0;background:#ff0000'>"
    "<script>document.body.style.background = '#0000ff';</script></body></html>";

QColor CentreOf(QWidget* view) {
  const QImage picture = view->grab().toImage();
  if (picture.isNull()) return {};
  return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

class EngineDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenMainConnection();
    server.Route("/drawn", FakeServer::Page(kPage, "UTF-8"));
  }
  void TearDown() override {
    if (Tfrmbrowser* browser = OpenBrowserWindow()) {
      browser->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    CloseAllConnections();
  }

  TempProgramFolder folder;
  FakeServer server;
};

TEST_F(EngineDrawing, TheResultPaneAndTheBrowserPaintWhatTheirPagesDraw) {
  const QString address = QString::fromStdString(server.Url("/drawn"));
  std::unique_ptr<WebView> pane;
  struct Case {
    const char* view;
    std::function<WebView*()> open;
  };
  const Case cases[] = {
      {"result pane",
       [&] {
         pane = std::make_unique<WebView>();
         pane->resize(800, 500);
         pane->show();
         pane->Navigate(address);
         return pane.get();
       }},
      {"built-in browser",
       [&] {
         Settings().bwidth = 800;
         Settings().bheight = 600;
         OpenInBrowser(address);
         return OpenBrowserWindow() ? OpenBrowserWindow()->View() : nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    WebView* view = c.open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(WaitFor([&] { return view->title() == "drawn"; }));
    EXPECT_TRUE(WaitFor([&] { return CentreOf(view) == QColor(0, 0, 255); }))
        << "centre " << CentreOf(view).name().toStdString();
  }
}
}  // namespace
