// Windows open inside the available area of the screen: the box arithmetic, the
// built-in browser at a saved box that lies off the screen, and the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QScreen>

#include "client/app/app_context.h"
#include "client/app/client_settings.h"
#include "client/app/collector_control.h"
#include "client/app/prompts.h"
#include "client/browser/browser_opener.h"
#include "client/browser/browser_window.h"
#include "client/main_window/main_window.h"
#include "client/widgets/screen_fit.h"
#include "client/widgets/title_room.h"
#include "common/store/connection.h"
#include "tests/client/collector_stand_in.h"
#include "tests/support/temp_program_folder.h"

namespace {

// The primary screen's available area, which leaves out panels and docks.
QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Worked example: a 1600×1000 area and a box of 800×700 at (1400,900). The box is moved left to
// 1600−800=800 and up to 1000−700=300. A box larger than the area is shrunk to the area itself.
TEST(ScreenFit, BoxesAreMovedAndShrunkIntoTheArea) {
  const QRect area(0, 0, 1600, 1000);
  const struct {
    QRect frame, fitted;
    const char* what;
  } cases[] = {
      {{100, 100, 800, 600}, {100, 100, 800, 600}, "inside: unchanged"},
      {{0, -28, 800, 700}, {0, 0, 800, 700}, "title bar above the top"},
      {{-500, 200, 800, 700}, {0, 200, 800, 700}, "left of the screen"},
      {{1400, 900, 800, 700}, {800, 300, 800, 700}, "past the bottom right"},
      {{3000, 3000, 400, 300}, {1200, 700, 400, 300}, "on a screen that is gone"},
      {{-10, -10, 2000, 1200}, {0, 0, 1600, 1000}, "larger than the area"},
  };
  for (const auto& c : cases) EXPECT_EQ(FitInside(c.frame, area), c.fitted) << c.what;
  // Here the area starts at (200,30), so a box at the origin is moved to the area's top-left
  // corner, keeping its size.
  const QRect shifted(200, 30, 1400, 970);  // an area below a panel and right of a dock
  EXPECT_EQ(FitInside({0, 0, 800, 600}, shifted), QRect(200, 30, 800, 600));
}

// Every prompt is answered with false and the settings start from defaults. Afterwards the prompt
// responder is cleared and every connection is closed.
struct WindowsOnScreen : ::testing::Test {
  TempProgramFolder folder;
  WindowsOnScreen() {
    SetPromptResponder([](const PromptRequest&) { return PromptReply{false, ""}; });
    Settings() = ClientSettings();
  }
  ~WindowsOnScreen() override {
    SetPromptResponder(nullptr);
    CloseAllConnections();
  }
};

TEST_F(WindowsOnScreen, TheBrowserOpensInsideTheScreenWhateverBoxWasSaved) {
  OpenMainConnection();
  const QRect area = Area();
  const struct {
    int left, top, width, height;
  } saved[] = {{0, 0, 800, 700}, {-400, -300, 640, 480}, {area.right() + 200, area.bottom() + 100, 640, 480},
               {10, 10, area.width() * 2, area.height() * 2}};
  for (const auto& s : saved) {
    Settings().bleft = s.left;
    Settings().btop = s.top;
    Settings().bwidth = s.width;
    Settings().bheight = s.height;
    OpenInBrowser("about:blank");
    Tfrmbrowser* w = OpenBrowserWindow();
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(w->frameGeometry())) << s.left << "," << s.top;
    // An ordinary window: the main window can come in front of it.
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    w->close();
    // Runs pending deferred deletions, so the closed window is gone before the next box opens a
    // new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(WindowsOnScreen, TheBrowserReopensWhereItWasClosed) {
  OpenMainConnection();
  Settings().bleft = 40;
  Settings().btop = 50;
  Settings().bwidth = 700;
  Settings().bheight = 450;
  OpenInBrowser("about:blank");
  Tfrmbrowser* w = OpenBrowserWindow();
  ASSERT_NE(w, nullptr);
  // The window is moved away from the saved 40,50. The reopened window must sit where it was
  // closed, with the size from the settings.
  w->move(60, 70);
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  OpenInBrowser("about:blank");
  w = OpenBrowserWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->pos(), QPoint(60, 70));
  EXPECT_EQ(w->size(), QSize(700, 450));
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(WindowsOnScreen, TheMainWindowOpensInsideTheScreenAtASavedBoxOffIt) {
  const std::string collector = PlaceStandInCollector(folder.Path());
  {
    Connection db(folder.DbPath());
    // The saved main-window box lies wholly above and left of the screen.
    db.Execute("update sysset set mainleft=-900,maintop=-600,mainwidth=700,mainheight=500");
  }
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  window.ShowPlaced();
  QApplication::processEvents();
  EXPECT_FALSE(window.isMaximized());
  EXPECT_TRUE(Area().contains(window.frameGeometry()));
  // The window is moved onto the screen, not resized or maximized.
  EXPECT_EQ(window.size(), QSize(700, 500));
  StopCollector();
}

TEST_F(WindowsOnScreen, EveryShownWindowIsKeptInsideOnceTheKeeperRuns) {
  // After KeepWindowsOnScreen has run, any shown window is moved inside the area, even one its
  // code never fitted.
  KeepWindowsOnScreen();
  QDialog dialog;
  dialog.resize(300, 200);
  dialog.move(-1000, 5000);
  dialog.show();
  QApplication::processEvents();
  EXPECT_TRUE(Area().contains(dialog.frameGeometry()));
}

TEST_F(WindowsOnScreen, ADialogIsWideEnoughForItsTitle) {
  KeepWindowsOnScreen();
  QDialog fixed;
  fixed.setWindowTitle(QString::fromUtf8("批量修改关键词启用状态"));
  fixed.setFixedSize(160, 90);
  QDialog loose;
  loose.setWindowTitle(QString::fromUtf8("一个相当长的对话框标题，需要完整显示"));
  loose.resize(120, 90);
  QDialog wide;
  wide.setWindowTitle("x");
  wide.resize(600, 90);
  for (QDialog* d : {&fixed, &loose, &wide}) d->show();
  QApplication::processEvents();
  // A dialog narrower than its title is widened to at least TitleRoomWidth. The fixed dialog keeps
  // equal minimum and maximum widths, and the dialog already wide enough stays at 600.
  EXPECT_GE(fixed.width(), TitleRoomWidth(fixed.windowTitle()));
  EXPECT_EQ(fixed.minimumWidth(), fixed.maximumWidth());  // still fixed
  EXPECT_GE(loose.width(), TitleRoomWidth(loose.windowTitle()));
  EXPECT_EQ(wide.width(), 600);
}

}  // namespace
