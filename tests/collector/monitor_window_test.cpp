// The monitor window: monitoring switch, tray items, progress panes, heartbeat while paused.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QSystemTrayIcon>

#include "collector/app/collector_startup.h"
#include "collector/app/dataserver.h"
#include "collector/lines/line_thread.h"
#include "common/qt/gbk_qt.h"
#include "tests/collector/collector_fixture.h"

namespace {

// Each of the five line names gets a factory that returns no thread, so nothing collects; the
// window gets its own connection to the test database.
class MonitorWindow : public CollectorTest {
 protected:
  void SetUp() override {
    CollectorTest::SetUp();
    for (const char* name : {"downloadthread", "webthread", "bbsthread", "orderthread", "weibo"})
      RegisterLine(name, [] { return std::unique_ptr<LineThread>(); });   // nothing runs
    window = std::make_unique<TfrmDataServer_news>(settings, std::make_unique<Connection>(folder.DbPath()));
  }
  void TearDown() override {
    // The window is destroyed first; the built-in line factories are then restored for later
    // tests.
    window.reset();
    RegisterBuiltInLines();
    CollectorTest::TearDown();
  }
  // Source literals here are UTF-8, while the _gbk literals are what the progress feed takes.
  QString Text(const char* utf8) { return QString::fromUtf8(utf8); }
  std::unique_ptr<TfrmDataServer_news> window;
};

TEST_F(MonitorWindow, MonitoringSwitchFillsPanesFromTheFeed) {
  auto* button = window->findChild<QPushButton*>("Button1");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), Text("开始监测"));
  // Reports made while not monitoring are dropped, not queued.
  ReportProgress(Pane::Forum, "lost"_gbk);   // not monitoring: dropped
  button->click();
  EXPECT_TRUE(Collector().monitoring);
  EXPECT_EQ(button->text(), Text("停止监测"));
  ReportProgress(Pane::Forum, "[TYBBS]"_gbk + "进度"_gbk);
  // Reports wait until DrainFeed moves them into their panes; Pane::Forum lands in pane 1.
  window->DrainFeed();
  const QString forum = window->PaneEdit(1)->toPlainText();
  // Starting writes a header line with the time from the test clock.
  EXPECT_TRUE(forum.startsWith(Text("开始监测   12:00:00")));
  EXPECT_TRUE(forum.contains(Text("[TYBBS]进度")));
  EXPECT_FALSE(forum.contains("lost"));
  button->click();
  EXPECT_FALSE(Collector().monitoring);
  // The end line goes to pane 0, not to the forum pane.
  EXPECT_TRUE(window->PaneEdit(0)->toPlainText().endsWith(Text("结束监测   12:00:00")));

  auto* chooser = window->findChild<QComboBox*>("ComboBox1");
  // The chooser's index selects the stacked page with the same index.
  chooser->setCurrentIndex(3);
  EXPECT_EQ(window->findChild<QStackedWidget*>("PageControl1")->currentIndex(), 3);
  EXPECT_EQ(chooser->itemText(3), Text("微博主采集"));
}

TEST_F(MonitorWindow, SearchSourceLineHasAPaneOfItsOwn) {
  auto* chooser = window->findChild<QComboBox*>("ComboBox1");
  ASSERT_EQ(chooser->count(), 6);
  EXPECT_EQ(chooser->itemText(5), Text("搜索源采集"));
  window->findChild<QPushButton*>("Button1")->click();
  // Pane::Search reports go to pane 5 only, never to pane 2.
  ReportProgress(Pane::Search, "[必应]"_gbk + "新增"_gbk);
  window->DrainFeed();
  EXPECT_TRUE(window->PaneEdit(5)->toPlainText().contains(Text("[必应]新增")));
  EXPECT_FALSE(window->PaneEdit(2)->toPlainText().contains(Text("[必应]")));
  chooser->setCurrentIndex(5);
  EXPECT_EQ(window->findChild<QStackedWidget*>("PageControl1")->currentIndex(), 5);
}

TEST_F(MonitorWindow, PauseAndResumeFromTheTrayAndHeartbeatWhilePaused) {
  QAction* pause = window->findChild<QAction*>("N1");
  QAction* resume = window->findChild<QAction*>("N2");
  ASSERT_TRUE(pause && resume);
  // the tray shows a picture in either state (a tray icon without one is never shown)
  auto* tray = window->findChild<QSystemTrayIcon*>("CoolTrayIcon1");
  ASSERT_NE(tray, nullptr);
  EXPECT_FALSE(tray->icon().isNull());
  EXPECT_EQ(pause->text(), Text("暂停采集"));
  EXPECT_TRUE(pause->isEnabled());
  EXPECT_FALSE(resume->isEnabled());
  // An old lastdt, so any write by the tick shows up.
  db->Execute("update cjzt set lastdt='2000-01-01 00:00:00'");

  // While running, the tick leaves lastdt alone.
  window->HeartbeatTick();   // running: the lines keep the heartbeat
  EXPECT_EQ(db->Open("select lastdt from cjzt")["lastdt"].AsString(), "2000-01-01 00:00:00");
  pause->trigger();
  EXPECT_TRUE(Collector().paused);
  EXPECT_FALSE(tray->icon().isNull());
  EXPECT_FALSE(pause->isEnabled());
  EXPECT_TRUE(resume->isEnabled());
  // No line can be started while paused.
  EXPECT_FALSE(StartLine("downloadthread"));
  // While paused, the tick itself writes the current time.
  window->HeartbeatTick();
  EXPECT_EQ(db->Open("select lastdt from cjzt")["lastdt"].AsString(), "2026-12-12 12:00:00");
  resume->trigger();
  EXPECT_FALSE(Collector().paused);
  EXPECT_TRUE(pause->isEnabled());
}

TEST_F(MonitorWindow, HiddenUntilAskedForAndCloseHidesIt) {
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  // Fixed size, on top, frameless and hidden at start.
  EXPECT_EQ(window->size(), QSize(564, 356));
  EXPECT_FALSE(window->isVisible());
  const QPoint away = window->pos();
  // ShowMonitor both shows the window and moves it off its start position.
  window->ShowMonitor();
  EXPECT_TRUE(window->isVisible());
  EXPECT_NE(window->pos(), away);
  // The close button hides the window; the tray menu brings it back on screen.
  window->findChild<QPushButton*>("SpeedButton1")->click();
  EXPECT_FALSE(window->isVisible());
  // The tray item shows the window again after the close button hid it.
  window->findChild<QAction*>("N3")->trigger();
  EXPECT_TRUE(window->isVisible());
  EXPECT_NE(window->pos(), away);
}

}  // namespace
