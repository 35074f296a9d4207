// The shared grid of the management windows: ticks kept in the window, local sort,
// find, footers and the frozen batch run.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableView>

#include "client/widgets/select_grid.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

class DialogsGrid : public ::testing::Test {
 protected:
  // The grid has three columns: a tick column, the filter text with a row-count footer, and the
  // enabled check with a fixed label footer. The rows are inserted as b, c, a, so the load order
  // differs from both sort orders.
  DialogsGrid()
      : grid({{"chk", "", 21, GridColumn::Kind::Tick},
              {"filter", "过滤词"_gbk, 200, GridColumn::Kind::Text, GridColumn::Footer::Count},
              {"isvalid", "启用状态"_gbk, 60, GridColumn::Kind::Check, GridColumn::Footer::Label, "合计"_gbk}}) {
    db.Execute("delete from filterstring");
    for (const char* w : {"b", "c", "a"})
      db.Execute(std::string("insert into filterstring(filter,isvalid) values('") + w + "',true)");
    grid.Load(
        db, "SELECT   filterstring.id, filterstring.filter,filterstring.isvalid,seltab.chk FROM seltab, filterstring");
  }

  // The constructor has already loaded the grid by the time SetUp runs; SetUp only decides whether
  // the test body runs.
  void SetUp() override {
    if (store.ServerMissing()) GTEST_SKIP() << PgCluster::SkipReason();
  }

  // Joins the filter text of each row from top to bottom, e.g. "bca" straight after loading.
  std::string Order() {
    std::string s;
    for (int r = 0; r < grid.RowCount(); ++r) s += grid.Text(r, "filter");
    return s;
  }

  TempProgramFolder folder;
  FixtureStore store{folder};
  Connection& db = *store;
  SelectGrid grid;
};

TEST_F(DialogsGrid, TicksStayInTheWindowAndFollowSorting) {
  ASSERT_EQ(Order(), "bca");
  grid.SetTicked(0, true);  // "b"
  // The first header click sorts ascending and the second descending. The tick on "b" moves with
  // its row, and seltab.chk in the store stays false.
  grid.View()->horizontalHeader()->sectionClicked(1);
  EXPECT_EQ(Order(), "abc");
  EXPECT_EQ(grid.TickedValues("filter"), std::vector<std::string>{"b"});
  grid.View()->horizontalHeader()->sectionClicked(1);
  EXPECT_EQ(Order(), "cba");
  EXPECT_FALSE(db.Open("select chk from seltab")["chk"].AsBool());

  // A reload clears the ticks; the windows put them back by id.
  std::vector<std::string> ids = grid.TickedValues("id");
  grid.Load(db, grid.LastSql());
  EXPECT_TRUE(grid.TickedRows().empty());
  grid.TickRowsWith("id", ids);
  EXPECT_EQ(grid.TickedValues("filter"), std::vector<std::string>{"b"});
}

TEST_F(DialogsGrid, FootersCountRowsAndFindMovesToTheNextMatch) {
  EXPECT_EQ(grid.FooterText(1), "3");
  EXPECT_EQ(grid.FooterText(2), FromGbk("合计"_gbk));
  // After row 0 ("b") is removed, the rows are c and a and the count footer reads 2. Searching "A"
  // from row 0 stops on "a", so the match ignores case.
  grid.RemoveRow(0);
  EXPECT_EQ(grid.FooterText(1), "2");
  grid.SetCurrentRow(0);
  EXPECT_TRUE(grid.FindNext("A"));
  EXPECT_EQ(grid.Text(grid.CurrentRow(), "filter"), "a");
  EXPECT_FALSE(grid.FindNext("zzz"));
}

TEST_F(DialogsGrid, FailedReloadKeepsTheLastContent) {
  // A failing query returns false and keeps the three rows already shown.
  EXPECT_FALSE(grid.TryLoad(db, "select * from no_such_table"));
  EXPECT_EQ(grid.RowCount(), 3);
  {
    // Updates are off only while the FrozenGrid lives and come back when it goes.
    FrozenGrid frozen(&grid);
    grid.SetCurrentRow(2);
    EXPECT_FALSE(grid.View()->updatesEnabled());
  }
  EXPECT_TRUE(grid.View()->updatesEnabled());
}

}  // namespace
