// The main window can never be lost: its tray icon has a picture, minimising
// without a system tray keeps it on the task bar, and a second start brings it
// forward. The help and about entries of the help menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QTextBrowser>
#include <QTimer>
#include <filesystem>

#include "client/app/app_context.h"
#include "client/app/app_icon.h"
#include "client/app/client_settings.h"
#include "client/app/collector_control.h"
#include "client/app/prompts.h"
#include "client/browser/browser_opener.h"
#include "client/browser/browser_window.h"
#include "client/main_window/main_window.h"
#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/util/system.h"
#include "tests/client/collector_stand_in.h"
#include "tests/client/dialogs_driver.h"
#include "tests/support/temp_program_folder.h"

namespace fs = std::filesystem;

namespace {

struct TrayTest : ::testing::Test {
  TempProgramFolder folder;
  std::string collector = PlaceStandInCollector(folder.Path());
  std::vector<PromptRequest> prompts;
  TrayTest() {
    SetPromptResponder([this](const PromptRequest& r) {
      prompts.push_back(r);
      return PromptReply{false, ""};
    });
    Settings() = ClientSettings();
  }
  ~TrayTest() override {
    StopCollector();
    if (Tfrmbrowser* b = OpenBrowserWindow()) delete b;
    SetPromptResponder(nullptr);
    CloseAllConnections();
  }
  static void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
};

TEST_F(TrayTest, TheTrayIconAndTheWindowsHaveAPicture) {
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  EXPECT_FALSE(window.tray->icon().isNull());
  for (int size : {16, 32, 64}) EXPECT_FALSE(AppIcon().pixmap(size, size).isNull()) << size;
}

TEST_F(TrayTest, WithoutASystemTrayMinimisingKeepsTheWindow) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the headless platform has no tray";
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  Settings().bicon = true;  // minimise to tray, as the product ships
  window.ShowPlaced();
  Settle();
  window.showMinimized();
  Settle();
  EXPECT_TRUE(window.isVisible()) << "hidden behind a tray icon that nobody can see";
  EXPECT_FALSE(window.tray->isVisible());
  window.BringToFront();
  Settle();
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.isMinimized());
}

TEST_F(TrayTest, ASecondStartBringsAHiddenWindowBack) {
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  window.ShowPlaced();
  Settle();
  window.hide();  // as when minimised to the tray
  window.BringToFront();
  Settle();
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.isMinimized());
}

TEST_F(TrayTest, AboutShowsVersionFoldersAndLibraries) {
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  QString product, programFolder, database, libraries;
  ModalDriver driver;  // waits for the box to be shown, however busy the machine
  driver.Then([&](QDialog* box) {
    product = box->findChild<QLabel*>("lblProduct")->text();
    programFolder = box->findChild<QLabel*>("lblProgramFolder")->text();
    database = box->findChild<QLabel*>("lblDatabase")->text();
    libraries = box->findChild<QTextBrowser*>("txtLibraries")->toPlainText();
    box->close();
  });
  window.Action("N114")->trigger();
  EXPECT_EQ(driver.Pending(), 0u);
  EXPECT_TRUE(product.endsWith("V" + QString::fromStdString(ProgramVersion())));
  EXPECT_EQ(programFolder.toStdString(), ProgramFolder());
  EXPECT_EQ(database.toStdString(), DatabasePath());
  for (const char* library : {"Qt", "SQLite", "libcurl", "libxml2", "libzip", "libxlsxwriter", "mdbtools"})
    EXPECT_TRUE(libraries.contains(library)) << library;
}

TEST_F(TrayTest, TheHelpOpensInTheBuiltInBrowser) {
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  window.Action("N69")->trigger();
  ASSERT_EQ(prompts.size(), 1u);  // no help folder in this program folder yet
  EXPECT_NE(prompts[0].text.find("不存在"_gbk), std::string::npos);
  EXPECT_EQ(OpenBrowserWindow(), nullptr);

  fs::copy(NEWSDESK_SOURCE_DIR "/data/help", folder.Path() + "help");
  window.Action("N69")->trigger();
  EXPECT_EQ(prompts.size(), 1u);
  Tfrmbrowser* browser = OpenBrowserWindow();
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->findChild<QLineEdit*>("Edit1")->text().endsWith("/help/index.htm"));
}

}  // namespace
