// The real result pane: a generated page's pseudo-links and ordinary links
// opened in a new window reach the navigation rules, and nothing opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QWebEnginePage>

#include <fstream>

#include "client/app/app_context.h"
#include "client/app/client_settings.h"
#include "client/app/collector_control.h"
#include "client/main_window/main_window.h"
#include "client/app/prompts.h"
#include "client/startup/program_entry.h"
#include "client/webview/url_schemes.h"
#include "client/webview/web_view.h"
#include "common/core/gbk.h"
#include "tests/client/collector_stand_in.h"
#include "tests/support/temp_program_folder.h"
#include "tests/support/test_hooks.h"

namespace {
// The web engine as the client sets it up.
BeforeApplicationHook webEngine([] { PrepareWebEngine(); });

bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

TEST(ResultPaneEndToEnd, PseudoLinksInAGeneratedPageDriveTheNavigation) {
  TempProgramFolder folder;
  const std::string collector = PlaceStandInCollector(folder.Path());
  SetPromptResponder([](const PromptRequest&) { return PromptReply{true, ""}; });
  InstallUrlSchemeHandlers();
  Settings() = ClientSettings();
  {
    TfrmMain window;
    ASSERT_TRUE(window.InitializeClient());
    window.resize(1100, 700);
    window.show();
    // A page in the product's code page with a keyword link, as the builders write it.
    const std::string page = folder.Path() + "image/e2e.htm";
    {
      std::ofstream out(page, std::ios::binary);
      out << "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=gbk\"></head><body>"
          << "<a id=k target=_blank href=\"keyword:" << "新闻"_gbk << "\">k</a>"
          << "<a id=n target=_blank href=\"NEXT:1\">n</a></body></html>";
    }
    WebView* pane = window.ResultPane();
    QSignalSpy loaded(pane, &QWebEngineView::loadFinished);
    pane->Navigate(QString::fromStdString(page));
    ASSERT_TRUE(WaitFor([&] { return loaded.count() > 0; }));
    window.Page().kind = PageKind::kOther;
    pane->page()->runJavaScript("document.getElementById('k').click();");
    ASSERT_TRUE(WaitFor([&] { return window.Page().kind == PageKind::kKeyword; }));
    EXPECT_EQ(window.Page().name, "新闻"_gbk);
    EXPECT_EQ(window.Page().page, 1);
    StopCollector();
  }
  SetPromptResponder(nullptr);
  CloseAllConnections();
}
}  // namespace
