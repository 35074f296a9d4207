// The new-item watcher as the main window hosts it: the tick's pop-up, the
// count label, the clear command; and the history tree's snapshot nodes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "client/app/app_context.h"
#include "client/app/client_settings.h"
#include "client/app/collector_control.h"
#include "client/main_window/main_window.h"
#include "client/newinfo/new_item_counter.h"
#include "client/newinfo/new_items_window.h"
#include "client/app/prompts.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "common/util/ini.h"
#include "tests/client/collector_stand_in.h"
#include "tests/support/temp_program_folder.h"

namespace {
struct AlertHostTest : ::testing::Test {
  TempProgramFolder folder;
  std::string collector = PlaceStandInCollector(folder.Path());
  AlertHostTest() {
    SetPromptResponder([](const PromptRequest&) { return PromptReply{true, ""}; });
    Settings() = ClientSettings();
  }
  ~AlertHostTest() override {
    StopCollector();
    if (TfrmNewinfo* w = TfrmNewinfo::Find()) delete w;
    SetPromptResponder(nullptr);
    CloseAllConnections();
  }
  static DateTime At(int second) { return DateTime::FromParts(2026, 5, 10, 10, 0, second); }
};

TEST_F(AlertHostTest, PopupAtSecondFifteenOnlyWhileAlertsAreOnAndClearAllSetsTheLabel) {
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  MainConnection().Execute("insert into clstab(cls,iord) values('watch',1)");
  const int clsid = MainConnection().Open("select max(clsid) as m from clstab")["m"].AsInt();
  MainConnection().Execute("insert into keystrings(keyword,clsid,isvalid,source) values('watched'," +
                           std::to_string(clsid) + ",true,'')");
  MainConnection().Execute("insert into newstab(keyword,title,bt,dtime,zt,newstype,userdefine) values('watched','t','t',now(),0," +
                           Q("新闻"_gbk) + ",false)");
  Settings().news = true;
  Settings().days = 15;
  Settings().newinfo = "关闭"_gbk;
  Settings().newstyle = "自动弹窗"_gbk;
  ASSERT_EQ(MainConnection().Open("select count(1) as n from clsnewstab where keyword='watched'")["n"].AsInt(), 1);
  window.StartTimers();
  window.AlertTick(At(3));  // starts the count
  window.Counter()->WaitIdle();
  ASSERT_GT(window.Counter()->Count(), 0);
  window.AlertTick(At(15));
  EXPECT_EQ(TfrmNewinfo::Find(), nullptr);
  Settings().newinfo = "打开"_gbk;
  window.AlertTick(At(16));
  EXPECT_EQ(TfrmNewinfo::Find(), nullptr);  // only at seconds 15 and 45
  window.AlertTick(At(45));
  EXPECT_NE(TfrmNewinfo::Find(), nullptr);
  auto* label = window.findChild<QLabel*>("Panel6Text");
  ASSERT_NE(label, nullptr);
  EXPECT_NE(label->text(), FromGbk("您有0条新消息"_gbk));
  window.Action("N99")->trigger();
  EXPECT_EQ(label->text(), FromGbk("您有0条新消息"_gbk));
}

TEST_F(AlertHostTest, APopupTheUserClosedReturnsOnlyWhenThereAreMoreNewItems) {
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  Settings().newinfo = "打开"_gbk;
  Settings().newstyle = "自动弹窗"_gbk;
  Settings().days = 15;
  MainConnection().Execute("insert into OrderTop(TopName,iord) values('col',1)");
  MainConnection().Execute("insert into OrderPage(webname,website,topid,isvalid) values('p','http://p/',"
                           "(select max(id) from OrderTop),true)");
  auto addUnread = [n = 0]() mutable {
    MainConnection().Execute("insert into blogstab(keyid,title,dtime,url,zt) values((select max(id) from OrderPage),"
                             "'t',now(),'http://p/" + std::to_string(++n) + "',0)");
  };
  window.StartTimers();
  window.tmr2->stop();  // the test ticks by hand
  auto tick = [&](int second) {
    window.AlertTick(At(second));
    window.Counter()->WaitIdle();
  };
  addUnread();
  tick(3);
  ASSERT_EQ(window.Counter()->Count(), 1);
  tick(15);
  TfrmNewinfo* popup = TfrmNewinfo::Find();
  ASSERT_NE(popup, nullptr);
  auto* menu = popup->findChild<QMenu*>("PopupMenu1");
  ASSERT_NE(menu, nullptr);
  menu->actions().first()->trigger();  // 关闭窗口
  QApplication::processEvents();
  ASSERT_EQ(TfrmNewinfo::Find(), nullptr);

  tick(45);
  EXPECT_EQ(TfrmNewinfo::Find(), nullptr) << "back although nothing new came";
  tick(15);
  EXPECT_EQ(TfrmNewinfo::Find(), nullptr);
  addUnread();
  tick(3);
  tick(45);
  EXPECT_NE(TfrmNewinfo::Find(), nullptr) << "not back although a new item came";
}

// A restart is no news: the first alert of the next start leaves out the items the
// list already showed, whether the user closed it or it was still open at the exit,
// and brings the list back when more items are new.
TEST_F(AlertHostTest, ItemsTheListShowedDoNotBringItBackAfterARestart) {
  Connection db(folder.DbPath());
  db.Execute("insert into OrderTop(TopName,iord) values('col',1)");
  db.Execute("insert into OrderPage(webname,website,topid,isvalid) values('p','http://p/',"
                           "(select max(id) from OrderTop),true)");
  int n = 0;
  auto addUnread = [&db, &n] {
    db.Execute("insert into blogstab(keyid,title,dtime,url,zt) values((select max(id) from OrderPage),"
                             "'t',now(),'http://p/" + std::to_string(++n) + "',0)");
  };
  // One start of the client on the folder; the exit ends the list with the process.
  auto start = [](const std::function<void(TfrmMain&, const std::function<void(int)>&)>& use) {
    TfrmMain window;
    ASSERT_TRUE(window.InitializeClient());
    Settings().newinfo = "打开"_gbk;
    Settings().newstyle = "自动弹窗"_gbk;
    Settings().days = 15;
    window.StartTimers();
    window.tmr2->stop();  // the test ticks by hand
    use(window, [&window](int second) {
      window.AlertTick(At(second));
      window.Counter()->WaitIdle();
    });
    if (TfrmNewinfo* w = TfrmNewinfo::Find()) delete w;
    CloseAllConnections();
  };
  for (const bool closedByUser : {true, false}) {
    SCOPED_TRACE(closedByUser ? "closed by the user" : "open at the exit");
    db.Execute("update blogstab set zt=1");
    WriteIniSetting(folder.Path(), "newinfo", "alerted", "");
    addUnread();
    addUnread();
    start([&](TfrmMain&, const std::function<void(int)>& tick) {
      tick(3);
      tick(15);
      TfrmNewinfo* popup = TfrmNewinfo::Find();
      ASSERT_NE(popup, nullptr);
      if (closedByUser) popup->findChild<QMenu*>("PopupMenu1")->actions().first()->trigger();
    });
    start([&](TfrmMain&, const std::function<void(int)>& tick) {
      tick(1);  // before the first count
      tick(3);
      tick(15);
      EXPECT_EQ(TfrmNewinfo::Find(), nullptr) << "back after the restart for the items it showed";
      addUnread();
      tick(33);
      tick(45);
      EXPECT_NE(TfrmNewinfo::Find(), nullptr) << "not back although a new item came";
    });
  }
}

TEST_F(AlertHostTest, EveryPageShownBecomesAHistoryNodeThatShowsItsSnapshot) {
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  const int before = window.TreeView3->topLevelItemCount();
  ASSERT_GE(before, 1);  // the overview of the start
  window.Nav().WeiboTopics();
  ASSERT_EQ(window.TreeView3->topLevelItemCount(), before + 1);
  EXPECT_TRUE(window.TreeView3->topLevelItem(before)->text(0).startsWith(QString::fromUtf8("快照：微博话题@")));
  window.HistoryNodeDoubleClicked(window.TreeView3->topLevelItem(0));
  EXPECT_EQ(window.Page().kind, PageKind::kOther);
  EXPECT_EQ(window.Nav().HistoryIndex(), -1);
}
}  // namespace
