// The keyword analysis: ranking over a date range and the day-by-day trend.
#include <gtest/gtest.h>

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QHeaderView>
#include <QTableWidget>

#include "client/dialogs/keyword_analysis_window.h"
#include "client/dialogs/keyword_analysis.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

// SetUp pins the clock to 2026-12-12 10:00 and opens a store, skipping the test when no server is
// available. It then adds category 财经 with the enabled keywords 银行 and 保险. Item inserts one
// newstab row of the given kind and time, converting the UTF-8 literals to GBK.
class KeyAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFixedNow(DateTime::FromParts(2026, 12, 12, 10, 0, 0));
    db = OpenTestStore(folder);
    // A skip in SetUp leaves the test body unrun, and TearDown still releases the clock.
    if (!db) GTEST_SKIP() << PgCluster::SkipReason();
    db->Execute("insert into clstab(cls,iord) values('" + "财经"_gbk + "',1)");
    int cls = static_cast<int>(db->LastInsertId());
    for (const char* k : {"银行", "保险"})
      db->Execute("insert into keystrings(keyword,clsid,isvalid,source) values(" + Q(Utf8ToGbk(k)) + "," +
                  std::to_string(cls) + ",true,'" + "系统内置"_gbk + "')");
  }
  void TearDown() override { ClearFixedNow(); }

  void Item(const char* keyword, const char* type, DateTime when) {
    db->Execute("insert into newstab(keyword,title,bt,dtime,url,newstype,zt) values(" + Q(Utf8ToGbk(keyword)) +
                ",'t','t'," + JetDate(when) + ",'http://x/'," + Q(Utf8ToGbk(type)) + ",0)");
  }

  TempProgramFolder folder;
  std::unique_ptr<Connection> db;
};

// For 银行, 新闻 is counted as news, 微博 as weibo and 论坛 as other, giving a total of 3, so it ranks
// first. The 保险 item dated 30 days back falls outside [day-7, now], so 保险 totals only 1.
TEST_F(KeyAnalysis, RanksKeywordsByTotalSplitByKind) {
  DateTime day = DateTime::FromParts(2026, 12, 10, 9, 30, 0);
  Item("银行", "新闻", day);
  Item("银行", "微博", day);
  Item("银行", "论坛", day);
  Item("保险", "新闻", day);
  Item("保险", "新闻", day.AddDays(-30));  // outside the range
  auto rows = RankKeywords(*db, day.AddDays(-7), Now(), kRankingDefaultOrder);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].keyword, "银行"_gbk);
  EXPECT_EQ(rows[0].counts.news, 1);
  EXPECT_EQ(rows[0].counts.weibo, 1);
  EXPECT_EQ(rows[0].counts.other, 1);
  EXPECT_EQ(rows[0].counts.total, 3);
  EXPECT_EQ(rows[1].counts.total, 1);
}

TEST_F(KeyAnalysis, SingleDayRangeRanksThatDayAndDrawsOnePoint) {
  DateTime day = DateTime::FromParts(2026, 12, 11);
  // A range whose start and end are the same day covers that whole day: 23:30 counts, but the next
  // day's midnight does not.
  Item("银行", "新闻", day.AddHours(23.5));  // late on the day still counts
  Item("银行", "新闻", day.AddDays(1));      // the next midnight does not
  auto rows = RankKeywords(*db, day, day, kRankingDefaultOrder);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].counts.total, 1);
  auto points = KeywordTrend(*db, "银行"_gbk, day, day);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].counts.news, 1);
}

// The range Dec 5 to Dec 12 includes both ends, giving 8 points. The item dated Dec 10 08:00 lands
// on index 5 (Dec 5 is index 0).
TEST_F(KeyAnalysis, SevenDaysGiveEightPointsWithZerosOnEmptyDays) {
  DateTime to = Now().DateOnly();
  DateTime from = to.AddDays(-7);
  Item("银行", "微博", to.AddDays(-2).AddHours(8));
  auto points = KeywordTrend(*db, "银行"_gbk, from, to);
  ASSERT_EQ(points.size(), 8u);
  EXPECT_EQ(FormatDate(points.front().day), "2026-12-05");
  EXPECT_EQ(FormatDate(points.back().day), "2026-12-12");
  for (size_t i = 0; i < points.size(); ++i) {
    int expected = i == 5 ? 1 : 0;
    EXPECT_EQ(points[i].counts.weibo, expected) << i;
    EXPECT_EQ(points[i].counts.total, expected) << i;
    EXPECT_EQ(points[i].counts.news, 0) << i;
  }
  // The day count in the title matches the number of points, 8 for this 7-day span.
  EXPECT_EQ(TrendTitle("银行"_gbk, from, to), "[银行]8天走势"_gbk);
}

// The window is built over the last 7 days. 保险 has 2 items, so it heads the grid (column 4 holds
// the total) and its trend is drawn. Yesterday, Dec 11, is point 6. 新闻 goes into bar set 0 and 博客
// into bar set 2 (other), while the line carries the total of 2.
TEST_F(KeyAnalysis, WindowOpensOnTheRetentionRangeAndDrawsTheTopKeyword) {
  Item("保险", "新闻", Now().AddDays(-1));
  Item("保险", "博客", Now().AddDays(-1));
  Item("银行", "新闻", Now().AddDays(-1));
  TfrmKeyAns window(*db, 7);
  auto* grid = window.findChild<QTableWidget*>("DBGridEh2");
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("保险"));
  EXPECT_EQ(grid->item(0, 4)->text(), "2");
  auto* view = window.findChild<QChartView*>("Chart1");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->chart()->title(), QStringLiteral("[保险]8天走势"));
  auto series = view->chart()->series();
  ASSERT_EQ(series.size(), 2);
  auto* line = qobject_cast<QLineSeries*>(series[0]);
  auto* bars = qobject_cast<QBarSeries*>(series[1]);
  ASSERT_TRUE(line && bars);
  EXPECT_EQ(line->count(), 8);
  EXPECT_EQ(line->at(6).y(), 2);
  ASSERT_EQ(bars->barSets().size(), 3);
  for (QBarSet* set : bars->barSets()) EXPECT_EQ(set->count(), 8);
  EXPECT_EQ(bars->barSets()[0]->at(6), 1);  // news
  EXPECT_EQ(bars->barSets()[2]->at(6), 1);  // other
}

// Thirty more keywords, each with one item from yesterday, fill the grid. The window is shown and
// events are processed so the layout produces real widths for the checks below.
TEST_F(KeyAnalysis, DaysReadAsMonthAndDayAndTheGridShowsEveryColumnAndKeyword) {
  // max(clsid) is the newest category, so the new keywords join an existing one.
  const std::string cls = db->Open("select max(clsid) as c from clstab")["c"].AsString();
  for (int i = 0; i < 30; ++i) {
    const std::string keyword = "词" + std::to_string(i);
    db->Execute("insert into keystrings(keyword,clsid,isvalid,source) values(" + Q(Utf8ToGbk(keyword)) + "," + cls +
                ",true,'')");
    Item(keyword.c_str(), "新闻", Now().AddDays(-1));
  }
  TfrmKeyAns window(*db, 7);
  window.show();
  QApplication::processEvents();
  auto* view = window.findChild<QChartView*>("Chart1");
  ASSERT_NE(view, nullptr);
  auto* days = qobject_cast<QBarCategoryAxis*>(view->chart()->axes(Qt::Horizontal).value(0));
  ASSERT_NE(days, nullptr);
  ASSERT_EQ(days->count(), 8);
  EXPECT_EQ(days->at(7), "12-12");  // the fixed today
  EXPECT_EQ(days->at(0), "12-05");
  EXPECT_EQ(DayLabel(DateTime::FromParts(2026, 3, 9)), "03-09");
  // The total line's points stand on the middle of each day's bars.
  QChart* chart = view->chart();
  QAbstractSeries* line = nullptr;
  QAbstractSeries* bars = nullptr;
  // The conditional picks which pointer receives the series, so each one lands in `line` or `bars`
  // by its type.
  for (QAbstractSeries* s : chart->series()) (s->type() == QAbstractSeries::SeriesTypeLine ? line : bars) = s;
  ASSERT_TRUE(line && bars);
  // The same x value is mapped through each series' own axes. The positions must agree within a
  // pixel, so each line point sits over the centre of that day's bars.
  for (int day : {0, 3, 7})
    EXPECT_NEAR(chart->mapToPosition(QPointF(day, 1), line).x(), chart->mapToPosition(QPointF(day, 1), bars).x(), 1.0)
        << "day " << day;

  auto* grid = window.findChild<QTableWidget*>("DBGridEh2");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->rowCount(), 30);
  int columns = 0;
  for (int c = 0; c < grid->columnCount(); ++c) columns += grid->columnWidth(c);
  // The column widths together must fit the viewport, so no column sticks out past the right edge.
  EXPECT_LE(columns, grid->viewport()->width()) << "columns cut off at the right";
  // From column 1 on, each column is at least as wide as its header's size hint. Column 0 is not
  // held to this.
  for (int c = 1; c < grid->columnCount(); ++c)
    EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)) << "heading cut: column " << c;
}

}  // namespace
