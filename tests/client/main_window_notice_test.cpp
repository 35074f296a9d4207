// The main window on a team's server: an item a collector stores turns the count
// label red and opens the pop-up list without any tick of the window's timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "client/app/app_context.h"
#include "client/app/client_settings.h"
#include "client/app/collector_control.h"
#include "client/app/prompts.h"
#include "client/main_window/main_window.h"
#include "client/newinfo/new_item_counter.h"
#include "client/newinfo/new_items_window.h"
#include "collector/admission/admission.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "tests/client/collector_stand_in.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"
#include "tests/support/wait_for.h"

namespace {

TEST(MainWindowNotice, AStoredItemReachesTheLabelAndThePopupWithoutATick) {
  PgCluster* cluster = PgCluster::Get();
  if (!cluster) GTEST_SKIP() << PgCluster::SkipReason();
  TempProgramFolder folder;
  PlaceStandInCollector(folder.Path());
  const StoreLocation store = UseServer(folder, cluster->NewShippedDatabase());
  SetPromptResponder([](const PromptRequest&) { return PromptReply{true, ""}; });
  Settings() = ClientSettings();
  {
    TfrmMain window;
    ASSERT_TRUE(window.InitializeClient());
    Connection collector(store);
    collector.Execute("insert into clstab(cls,iord) values('watch',1)");
    collector.Execute("insert into keystrings(keyword,clsid,isvalid,source) values('watched'," +
                      std::to_string(collector.LastInsertId()) + ",true,'')");
    const KeywordRow keyword{static_cast<int>(collector.LastInsertId()), "watched"};
    Settings().news = true;
    Settings().days = 15;
    Settings().newinfo = "打开"_gbk;
    Settings().newstyle = "自动弹窗"_gbk;
    window.StartTimers();
    window.tmr2->stop();  // no tick from here on but the first
    ASSERT_TRUE(WaitFor([&] { return window.Counter()->Listening(); }, 10000));
    window.AlertTick(DateTime::FromParts(2026, 5, 10, 10, 0, 3));
    window.Counter()->WaitIdle();
    auto* label = window.findChild<QLabel*>("Panel6Text");
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->text(), FromGbk("您有0条新消息"_gbk));

    NewItem item;
    item.title = item.bt = "arrived";
    item.dtime = Now();
    item.url = "http://example.com/arrived";
    item.newstype = "新闻"_gbk;
    StoreItem(collector, keyword, item);
    EXPECT_TRUE(WaitFor([&] { return label->text() == FromGbk("您有1条新消息"_gbk); }, 5000)) << label->text().toStdString();
    EXPECT_TRUE(WaitFor([] { return TfrmNewinfo::Find() != nullptr; }, 5000));
    StopCollector();
    if (TfrmNewinfo* w = TfrmNewinfo::Find()) delete w;
  }
  SetPromptResponder(nullptr);
  CloseAllConnections();
}

}  // namespace
