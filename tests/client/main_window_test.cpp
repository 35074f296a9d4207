// The main window on a temporary program folder: the start-up routine, the
// trees and first page, the search panel, the watchdog and the exit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "client/app/app_context.h"
#include "client/app/client_settings.h"
#include "client/app/collector_control.h"
#include "client/app/cust_log.h"
#include "client/main_window/main_window.h"
#include "client/app/prompts.h"
#include "client/app/wait_box.h"
#include "client/pages/page_state.h"
#include "client/webview/url_schemes.h"
#include "common/core/datetime.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "tests/client/collector_stand_in.h"
#include "tests/support/temp_program_folder.h"
#include "tests/support/test_hooks.h"

namespace fs = std::filesystem;

namespace {
BeforeApplicationHook webEngine([] {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  RegisterUrlSchemes();
});

std::vector<std::string> LogLabels() {
  std::vector<std::string> labels;
  std::ifstream in(CustLogPath());
  for (std::string line; std::getline(in, line);) labels.push_back(line.substr(0, line.find(':') + 1));
  return labels;
}

struct MainWindowTest : ::testing::Test {
  TempProgramFolder folder;
  std::vector<PromptRequest> prompts;
  bool answer = true;
  std::string collector;
  MainWindowTest() {
    SetPromptResponder([this](const PromptRequest& r) {
      prompts.push_back(r);
      return PromptReply{answer, ""};
    });
    collector = PlaceStandInCollector(folder.Path());
    Settings() = ClientSettings();
  }
  // The category "zz" holding the keyword "k".
  void AddCategoryWithKeyword() {
    Connection db(folder.DbPath());
    db.Execute("insert into clstab(cls,iord) values('zz',99)");
    db.Execute("insert into keystrings(keyword,clsid,isvalid,source) select 'k',clsid,true,'' from clstab where cls='zz'");
  }
  ~MainWindowTest() override {
    if (!collector.empty()) StopCollector();
    SetPromptResponder(nullptr);
    CloseAllConnections();
    ClearFixedNow();
  }
};

TEST_F(MainWindowTest, StartsLogsBacksUpStartsTheCollectorAndShowsTheOverview) {
  {
    Connection db(folder.DbPath());
    db.Execute("insert into clstab(cls,iord) values(" + Q("测试栏目"_gbk) + ",99)");
  }
  ResetCustLog();
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  EXPECT_FALSE(window.QuitRequested());
  const std::vector<std::string> expected = {"进入初始化:"_gbk,     "检查数据库是否能连上:"_gbk, "检查更新数据表和字段:"_gbk,
                                             "数据备份:"_gbk,       "生成过滤词:"_gbk,          "生成声音资源:"_gbk,
                                             "启动采集程序:"_gbk};
  EXPECT_EQ(LogLabels(), expected);
  EXPECT_TRUE(WaitRunning(collector, true));
  EXPECT_TRUE(fs::exists(folder.Path() + "image/news.htm"));
  EXPECT_EQ(window.Page().kind, PageKind::kOverview);
  bool found = false;
  for (int i = 0; i < window.TreeView1->topLevelItemCount(); ++i)
    found |= window.TreeView1->topLevelItem(i)->text(0) == QString::fromUtf8("测试栏目");
  EXPECT_TRUE(found);
  for (int i = 0; i < 50 && !fs::exists(folder.Path() + "news.bak"); ++i) QThread::msleep(100);
  EXPECT_TRUE(fs::exists(folder.Path() + "news.bak"));
  EXPECT_TRUE(prompts.empty());
}

TEST_F(MainWindowTest, MissingCollectorEndsTheStart) {
  fs::remove(collector);
  collector.clear();
  TfrmMain window;
  EXPECT_FALSE(window.InitializeClient());
  EXPECT_TRUE(window.QuitRequested());
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, "丢失文件:gleanery.exe!"_gbk);
}

TEST_F(MainWindowTest, MissingDatabaseEndsTheStart) {
  fs::remove(folder.DbPath());
  TfrmMain window;
  EXPECT_FALSE(window.InitializeClient());
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, "丢失文件:news.mdb!"_gbk);
}

TEST_F(MainWindowTest, OldLayoutIsUpgraded) {
  {
    Connection db(folder.DbPath());
    sqlite3_exec(db.Handle(), "alter table sysset drop column days", nullptr, nullptr, nullptr);
  }
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  EXPECT_EQ(Settings().days, 15);
}

TEST_F(MainWindowTest, FailedUpgradeSaysSoAndEndsTheStart) {
  {
    Connection db(folder.DbPath());
    // A category table that cannot take the missing column.
    sqlite3_exec(db.Handle(), "drop view if exists clsnewstab; drop table clstab; create view clstab as select 1 as clsid, 'x' as cls",
                 nullptr, nullptr, nullptr);
  }
  TfrmMain window;
  EXPECT_FALSE(window.InitializeClient());
  EXPECT_TRUE(window.QuitRequested());
  ASSERT_FALSE(prompts.empty());
  EXPECT_EQ(prompts[0].text.rfind("升级旧版数据库时失败,请和开发人员联系："_gbk, 0), 0u);
  EXPECT_FALSE(RunningFrom(collector));
}

TEST_F(MainWindowTest, StaleHeartbeatRestartsTheCollector) {
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  ASSERT_TRUE(WaitRunning(collector, true));
  MainConnection().Execute("update cjzt set lastdt='2026-05-10 12:00:00'");
  SetFixedNow(DateTime::FromParts(2026, 5, 10, 12, 10, 0));
  StopCollector();
  ASSERT_TRUE(WaitRunning(collector, false));
  window.WatchdogTick();  // exactly ten minutes: nothing
  QThread::msleep(500);
  EXPECT_FALSE(RunningFrom(collector));
  SetFixedNow(DateTime::FromParts(2026, 5, 10, 12, 10, 1));
  window.WatchdogTick();
  EXPECT_TRUE(WaitRunning(collector, true));
}

TEST_F(MainWindowTest, ExitAsksThenSavesTheLayoutAndEndsTheCollector) {
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  ASSERT_TRUE(WaitRunning(collector, true));
  int ended = 0;
  window.endProcess = [&] { ++ended; };
  window.setGeometry(30, 40, 900, 700);
  answer = false;
  window.ExitSystem();
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(RunningFrom(collector));
  EXPECT_EQ(prompts.back().caption, "退出系统确认"_gbk);
  answer = true;
  window.ExitSystem();
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(WaitRunning(collector, false));
  EXPECT_EQ(MainConnection().Open("select mainwidth from sysset")["mainwidth"].AsInt(), 900);
}

TEST_F(MainWindowTest, KeywordTreeOpensByKeysAndItsMenuFitsTheNode) {
  AddCategoryWithKeyword();
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  QTreeWidget* tree = window.TreeView1;
  QTreeWidgetItem* category = tree->findItems("zz", Qt::MatchExactly).value(0);
  ASSERT_TRUE(category);
  ASSERT_EQ(category->childCount(), 1);
  tree->setCurrentItem(category);
  category->setExpanded(false);
  QTest::keyClick(tree, Qt::Key_Right);
  EXPECT_TRUE(category->isExpanded());
  QTest::keyClick(tree, Qt::Key_Left);
  EXPECT_FALSE(category->isExpanded());

  // 修改关键词 and 删除关键词 only on a keyword, the category commands only on a category.
  tree->setCurrentItem(category);
  emit tree->customContextMenuRequested(tree->visualItemRect(category).center());
  EXPECT_FALSE(window.Action("N59")->isEnabled());
  EXPECT_FALSE(window.Action("N2")->isEnabled());
  EXPECT_TRUE(window.Action("N5")->isEnabled());
  window.pm1->hide();
  category->setExpanded(true);
  tree->setCurrentItem(category->child(0));
  emit tree->customContextMenuRequested(tree->visualItemRect(category->child(0)).center());
  EXPECT_TRUE(window.Action("N59")->isEnabled());
  EXPECT_FALSE(window.Action("N5")->isEnabled());
  window.pm1->hide();
}

TEST_F(MainWindowTest, TheShownPageFollowsNewItemsOnlyWhileTheUserIsOnItsFirstPage) {
  AddCategoryWithKeyword();
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  ASSERT_EQ(window.Page().kind, PageKind::kOverview);
  auto addItem = [&](const std::string& title) {
    MainConnection().Execute("insert into newstab(keyword,title,bt,dtime,url,source,newstype,zt) values('k'," +
                             Q(title) + "," + Q(title) + "," + Q(FormatDateTimeFull(Now())) + ",'http://x/" + title +
                             "','s'," + Q("新闻"_gbk) + ",0)");
  };
  auto shown = [&](const std::string& title) {
    std::ifstream in(folder.Path() + "image/news.htm", std::ios::binary);
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return page.find(title) != std::string::npos;
  };
  window.AutoRefreshTick();  // nothing new: the page stays
  addItem("fresh1");
  window.AutoRefreshTick();
  EXPECT_TRUE(shown("fresh1"));
  // Built again, the page marked the item seen.
  EXPECT_EQ(MainConnection().Open("select zt from newstab where title='fresh1'")["zt"].AsInt(), 1);

  // A reader on a later page is left alone.
  window.Page().page = 2;
  addItem("fresh2");
  window.AutoRefreshTick();
  EXPECT_FALSE(shown("fresh2"));
  window.Page().page = 1;
  window.AutoRefreshTick();
  EXPECT_TRUE(shown("fresh2"));
}

TEST_F(MainWindowTest, SearchPanelFiltersAndCancelClears) {
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  window.ComboBox3->setCurrentIndex(0);  // 所有新闻
  window.ComboBox1->setCurrentIndex(2);  // 新消息
  window.Edit1->setText(QString::fromUtf8("  it's "));
  window.RunSearch();
  EXPECT_NE(window.Page().filter.find(" and zt=0 "), std::string::npos);
  EXPECT_NE(window.Page().filter.find("'it''s'"), std::string::npos);
  EXPECT_EQ(window.Edit1->text(), QString("it's"));
  EXPECT_TRUE(window.BitBtn1->isEnabled());
  window.CancelSearch();
  EXPECT_TRUE(window.Page().filter.empty());
}
}  // namespace

namespace {
TEST(MainWindowFrame, ControlsCarryTheirNamesAndCaptions) {
  TfrmMain window;
  for (const char* name : {"pgc1", "TreeView1", "TreeView2", "TreeView3", "EmbeddedWB1", "Panel7", "Panel8", "chk1",
                           "ComboBox1", "ComboBox2", "ComboBox3", "Edit1", "Edit2", "Edit3", "BitBtn1", "BitBtn2",
                           "navigate", "Label10", "Panel13", "SpinEdit1", "ProgressBar1", "Panel6", "Panel5"})
    EXPECT_NE(window.findChild<QWidget*>(name), nullptr) << name;
  for (const char* name : {"btn2", "btn7", "ToolButton13", "btnTry", "ToolButton11", "N16", "N53", "N51", "N66", "N69",
                           "N70", "N71", "N85", "N86", "N87", "N88", "N102", "N103", "N115", "N104", "N21", "N99"})
    EXPECT_NE(window.Action(name), nullptr) << name;
  EXPECT_EQ(window.Action("ToolButton11")->text(), QString::fromUtf8("  关闭系统  "));
  EXPECT_EQ(window.findChild<QLabel*>("Label10")->text(), QString::fromUtf8("第1页"));
  EXPECT_EQ(window.ComboBox3->currentIndex(), -1);
}

TEST(WaitBoxTest, ShowsTextAndProgressThenGoes) {
  SetWaitText("x");  // nothing while no box exists
  EXPECT_EQ(WaitBox(), nullptr);
  ShowWaitBox();
  ASSERT_NE(WaitBox(), nullptr);
  EXPECT_EQ(WaitBox()->findChild<QLabel*>("LblMsg")->text(), QString::fromUtf8("正在导入数据，请稍候..."));
  SetWaitText("正在帮您压缩优化数据库，请耐心等候..."_gbk);
  SetWaitProgress(100, 60);
  EXPECT_EQ(WaitBox()->findChild<QLabel*>("LblMsg")->text(), QString::fromUtf8("正在帮您压缩优化数据库，请耐心等候..."));
  EXPECT_EQ(WaitBox()->findChild<QProgressBar*>("ProgressBar1")->value(), 60);
  HideWaitBox();
  EXPECT_EQ(WaitBox(), nullptr);
}
}  // namespace
