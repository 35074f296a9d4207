// The status bar's four panels share what room the bar has: the shares while the
// texts fit, the count and the clock kept whole on narrow windows, nothing overlapping.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include <array>

#include "client/main_window/main_window.h"
#include "client/main_window/status_panels.h"
#include "client/webview/url_schemes.h"
#include "client/widgets/eliding_label.h"
#include "tests/support/test_hooks.h"

namespace {
BeforeApplicationHook webEngine([] {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  RegisterUrlSchemes();
});

struct WidthsCase {
  int room;
  std::array<int, 4> expected;
};

// Product line 300, clock 260, count 150, caption 60 pixels.
constexpr std::array<int, 4> kNeeds = {300, 260, 150, 60};

class StatusPanelWidthsTable : public ::testing::TestWithParam<WidthsCase> {};

TEST_P(StatusPanelWidthsTable, ShareTheRoomByImportance) {
  const WidthsCase& c = GetParam();
  const std::array<int, 4> got = StatusPanelWidths(c.room, kNeeds);
  EXPECT_EQ(got, c.expected) << "room " << c.room;
  EXPECT_EQ(got[0] + got[1] + got[2] + got[3], c.room);
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, StatusPanelWidthsTable,
    ::testing::Values(WidthsCase{1200, {400, 350, 250, 200}},  // the shares: every text fits
                      WidthsCase{1000, {333, 291, 208, 168}},
                      // the caption gives what it has beyond its text to the clock and the product line
                      WidthsCase{800, {300, 260, 166, 74}},
                      // the caption goes, the product line is shortened
                      WidthsCase{600, {190, 260, 150, 0}},
                      // only the count and the clock are left
                      WidthsCase{300, {0, 150, 150, 0}}, WidthsCase{100, {0, 0, 100, 0}},
                      WidthsCase{0, {0, 0, 0, 0}}));

// The rectangle of a status-bar widget in the bar's coordinates.
QRect InBar(QStatusBar* bar, QWidget* w) { return QRect(w->mapTo(bar, QPoint(0, 0)), w->size()); }

TEST(StatusPanelsInTheWindow, NothingOverlapsAndTheCountAndTimeStayReadable) {
  TfrmMain window;
  QStatusBar* bar = window.statusBar();
  auto* product = window.findChild<QLabel*>("StatusPanel0");
  auto* clock = window.findChild<QLabel*>("StatusPanel1");
  auto* count = window.findChild<ElidingLabel*>("Panel6Text");
  ASSERT_TRUE(product && clock && count);
  product->setText(QString::fromUtf8("Vesko新闻定制 V8.0 新闻定制与监测"));
  clock->setText(QString::fromUtf8("  2026年12月13日  星期天   18时47分15秒"));
  count->setText(QString::fromUtf8("您有12345条新消息"));
  auto* trouble = new QLabel(QString::fromUtf8("采集受阻: 3 个网站无法访问"));
  bar->addPermanentWidget(trouble);
  window.show();
  for (int width : {1200, 900, 640}) {
    window.resize(width, 700);
    QApplication::processEvents();
    QApplication::processEvents();
    std::vector<QRect> taken;
    for (int i = 0; i < 4; ++i) {
      auto* panel = window.findChild<QLabel*>(QString("StatusPanel%1").arg(i));
      if (panel->isVisible() && panel->width() > 0) taken.push_back(InBar(bar, panel));
    }
    taken.push_back(InBar(bar, trouble));
    for (std::size_t a = 0; a < taken.size(); ++a) {
      EXPECT_TRUE(bar->rect().contains(taken[a])) << "width " << width;
      for (std::size_t b = a + 1; b < taken.size(); ++b)
        EXPECT_FALSE(taken[a].intersects(taken[b])) << "width " << width << ": " << a << " and " << b;
    }
    EXPECT_EQ(count->ShownText(), count->text()) << "width " << width;
    EXPECT_TRUE(InBar(bar, count).right() <= InBar(bar, window.findChild<QLabel*>("StatusPanel2")).right());
    EXPECT_TRUE(static_cast<ElidingLabel*>(clock)->ShownText().endsWith(QString::fromUtf8("15秒"))) << "width " << width;
  }
  // At the default width every text is whole.
  window.resize(1200, 800);
  QApplication::processEvents();
  EXPECT_EQ(static_cast<ElidingLabel*>(product)->ShownText(), product->text());
  EXPECT_EQ(static_cast<ElidingLabel*>(clock)->ShownText(), clock->text());
}

}  // namespace
