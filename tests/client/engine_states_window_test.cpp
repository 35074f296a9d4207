// The window "采集源状态": the built-in engines with the states the collector wrote,
// the switch per engine in news.ini and the collector's restart when one changed; and
// the search sources window's hint while every source is off.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTableWidget>

#include "client/dialogs/engine_states_window.h"
#include "client/dialogs/search_sources_window.h"
#include "collector/admission/built_in_engines.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "common/util/collect_state.h"
#include "tests/client/collector_stand_in.h"
#include "tests/client/dialogs_driver.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

class EngineStatesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (store.ServerMissing()) GTEST_SKIP() << PgCluster::SkipReason();
  }
  // Empties collectstate so each test sees only the states it writes itself; an engine with no row
  // there shows the no-record state.
  EngineStatesWindowTest() { db.Execute("delete from collectstate"); }

  // The row of the engine in the window's table.
  static int RowOf(QTableWidget* t, const char* tag) {
    for (int r = 0; r < t->rowCount(); ++r)
      if (t->item(r, 0)->data(Qt::UserRole).toString() == QString::fromLatin1(tag)) return r;
    return -1;
  }

  TempProgramFolder folder;
  FixtureStore store{folder};
  Connection& db = *store;
  CountingCollector collector{folder.Path()};
  ModalDriver modals;
};

TEST_F(EngineStatesWindowTest, ListsEveryEngineWithItsStateAndSavesTheSwitches) {
  // The clock is fixed only while states and switches are written, and released before the window
  // reads them.
  SetFixedNow(DateTime::FromParts(2026, 12, 12, 12, 0, 0));
  WriteCollectState(db, {"engine", "BINNS", "fallback", "页面格式已变化，改用通用读取"_gbk,
                         DateTime::FromParts(2026, 11, 1, 8, 0, 0), {}});
  WriteCollectState(db, {"engine", "SOGOUBLOG", "failed", "连续多次没有读到结果"_gbk, {},
                         DateTime::FromParts(2026, 12, 12, 11, 0, 0)});
  SwitchEngine(folder.Path(), "ZOSOWB", false);
  ClearFixedNow();

  EngineStatesWindow window(db);
  QTableWidget* t = window.Table();
  // One row per built-in engine, including engines with no state row at all.
  ASSERT_EQ(t->rowCount(), static_cast<int>(BuiltInEngines().size()));
  struct Row {
    const char* tag;
    const char* state;
    const char* lastOk;
    const char* lastFail;
    Qt::CheckState on;
  };
  // Four cases: a fallback with only a last success, a failure with only a last failure, an engine
  // never recorded, and one switched off in news.ini, which shows unchecked with the stopped
  // wording even without a state row. Column 3 holds the short wording, columns 4 and 5 the times
  // as yyyy-MM-dd hh:mm:ss or empty.
  for (const Row& r : {Row{"BINNS", "改用通用读取", "2026-11-01 08:00:00", "", Qt::Checked},
                       Row{"SOGOUBLOG", "读不到结果", "", "2026-12-12 11:00:00", Qt::Checked},
                       Row{"36NS", "尚无记录", "", "", Qt::Checked}, Row{"ZOSOWB", "已停用", "", "", Qt::Unchecked}}) {
    SCOPED_TRACE(r.tag);
    const int row = RowOf(t, r.tag);
    ASSERT_GE(row, 0);
    EXPECT_EQ(t->item(row, 3)->text(), QString::fromUtf8(r.state));
    EXPECT_EQ(t->item(row, 4)->text(), QString::fromUtf8(r.lastOk));
    EXPECT_EQ(t->item(row, 5)->text(), QString::fromUtf8(r.lastFail));
    EXPECT_EQ(t->item(row, 0)->checkState(), r.on);
  }
  // Column 6 keeps the collector's full note, while column 3 shows only its short form.
  EXPECT_EQ(t->item(RowOf(t, "BINNS"), 6)->text(), QString::fromUtf8("页面格式已变化，改用通用读取"));

  // Nothing changed: nothing to save. Bing off, Zhongsou's microblog on again: both saved.
  EXPECT_FALSE(window.SaveSwitches());
  t->item(RowOf(t, "BINNS"), 0)->setCheckState(Qt::Unchecked);
  t->item(RowOf(t, "ZOSOWB"), 0)->setCheckState(Qt::Checked);
  EXPECT_TRUE(window.SaveSwitches());
  // Turning ZOSOWB back on takes it off the list, so BINNS is the only engine left switched off.
  EXPECT_EQ(EnginesSwitchedOff(folder.Path()), std::vector<std::string>{"BINNS"});
}

// Each queued handler runs on the next modal dialog opened. Accepting with nothing changed must
// start no collector; unchecking row 0 and accepting saves that switch and starts the collector
// exactly once.
TEST_F(EngineStatesWindowTest, TheMenuWindowRestartsTheCollectorOnlyWhenASwitchChanged) {
  modals.Then([](QDialog* d) { d->accept(); });
  OpenEngineStates(nullptr, db);
  EXPECT_EQ(collector.Starts(1, 300), 0);
  modals.Then([](QDialog* d) {
    auto* t = d->findChild<QTableWidget*>("gridEngines");
    t->item(0, 0)->setCheckState(Qt::Unchecked);
    d->accept();
  });
  OpenEngineStates(nullptr, db);
  EXPECT_EQ(collector.Starts(1), 1);
  // Row 0 is the first built-in engine, so the table keeps the order of BuiltInEngines.
  EXPECT_EQ(EnginesSwitchedOff(folder.Path()), std::vector<std::string>{BuiltInEngines().front().tag});
}

// The hint label is visible while no search source is valid and hidden as soon as one is.
TEST_F(EngineStatesWindowTest, SearchSourcesWindowSaysWhatASourceIsForWhileEveryOneIsOff) {
  db.Execute("update searchsource set isvalid=false");
  SearchSourcesWindow window(db);
  auto* hint = window.findChild<QLabel*>("lblAllOff");
  ASSERT_NE(hint, nullptr);
  EXPECT_FALSE(hint->isHidden());
  EXPECT_TRUE(hint->text().contains(QString::fromUtf8("内置搜索引擎已读不到的搜索服务")));
  db.Execute("update searchsource set isvalid=true");
  SearchSourcesWindow withOneOn(db);
  EXPECT_TRUE(withOneOn.findChild<QLabel*>("lblAllOff")->isHidden());
}

}  // namespace
