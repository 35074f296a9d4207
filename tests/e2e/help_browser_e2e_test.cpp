// The user guide in the built-in browser: a link between two help pages opens
// the other page, and the address box follows the page shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWebEnginePage>

#include <filesystem>
#include <fstream>

#include "client/app/app_context.h"
#include "client/app/client_settings.h"
#include "client/browser/browser_opener.h"
#include "client/browser/browser_window.h"
#include "client/startup/program_entry.h"
#include "client/webview/url_schemes.h"
#include "client/webview/web_view.h"
#include "tests/support/temp_program_folder.h"
#include "tests/support/test_hooks.h"
#include "tests/support/wait_for.h"

namespace {
BeforeApplicationHook webEngine([] { PrepareWebEngine(); });

void WritePage(const std::string& path, const std::string& title, const std::string& link) {
  std::ofstream out(path, std::ios::binary);
  out << "<html><head><meta charset=utf-8><title>" << title << "</title></head><body>"
      << "<nav><a id=next href=\"" << link << "\">" << link << "</a></nav></body></html>";
}

TEST(HelpInTheBrowser, ALinkBetweenHelpPagesOpensTheOtherPageAndTheAddressFollows) {
  TempProgramFolder folder;
  InstallUrlSchemeHandlers();
  Settings() = ClientSettings();
  const std::string help = folder.Path() + "help/";
  std::filesystem::create_directories(help);
  WritePage(help + "index.htm", "first", "keywords.htm");
  WritePage(help + "keywords.htm", "second", "index.htm");

  OpenInBrowser(QString::fromStdString(help + "index.htm"));
  Tfrmbrowser* browser = OpenBrowserWindow();
  ASSERT_TRUE(browser);
  WebView* view = browser->View();
  auto* address = browser->findChild<QLineEdit*>("Edit1");
  // The first page starts the engine's renderer: slow on a busy machine.
  ASSERT_TRUE(WaitFor([&] { return view->title() == "first"; }, 90000)) << view->url().toString().toStdString();

  view->page()->runJavaScript("document.getElementById('next').click();");
  ASSERT_TRUE(WaitFor([&] { return view->title() == "second"; }, 30000)) << view->url().toString().toStdString();
  EXPECT_EQ(address->text().toStdString(), help + "keywords.htm");

  browser->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  CloseAllConnections();
}
}  // namespace
