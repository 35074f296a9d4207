// TfrmKeyAns (关键词分析): the keyword analysis window.
#include "client/dialogs/keyword_analysis_window.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

#include "client/dialogs/keyword_analysis.h"
#include "common/platform/clock.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"

namespace {

QDate ToQDate(DateTime t) {
  int y, m, d, h, n, s;
  t.ToParts(y, m, d, h, n, s);
  return QDate(y, m, d);
}

DateTime FromQDate(const QDate& d) { return DateTime::FromParts(d.year(), d.month(), d.day()); }

QImage SquareMarker(const QColor& colour) {
  QImage img(7, 7, QImage::Format_ARGB32);
  img.fill(colour);
  return img;
}

}  // namespace

TfrmKeyAns::TfrmKeyAns(Connection& db, int days, QWidget* parent) : QDialog(parent), db_(db) {
  setObjectName("TfrmKeyAns");
  setWindowTitle(QStringLiteral("关键词分析"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  resize(1236, 643);
  BuildUi();
  DateTime today = Now().DateOnly();
  DateTimePicker3_->setDate(ToQDate(today));
  DateTimePicker2_->setDate(ToQDate(today.AddDays(-days)));
  RunRanking(kRankingDefaultOrder);
}

void TfrmKeyAns::BuildUi() {
  auto* top = new QHBoxLayout;
  auto* Label1 = new QLabel(QStringLiteral("查看日期："));
  Label1->setObjectName("Label1");
  DateTimePicker2_ = new QDateEdit;
  DateTimePicker2_->setObjectName("DateTimePicker2");
  DateTimePicker2_->setDisplayFormat("yyyy-MM-dd");
  DateTimePicker2_->setCalendarPopup(true);
  auto* Label4 = new QLabel(QStringLiteral("---"));
  Label4->setObjectName("Label4");
  DateTimePicker3_ = new QDateEdit;
  DateTimePicker3_->setObjectName("DateTimePicker3");
  DateTimePicker3_->setDisplayFormat("yyyy-MM-dd");
  DateTimePicker3_->setCalendarPopup(true);
  auto* Button1 = new QPushButton(QStringLiteral("查 询"));
  Button1->setObjectName("Button1");
  connect(Button1, &QPushButton::clicked, this, [this] { RunRanking(kRankingDefaultOrder); });
  for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(DateTimePicker2_),
                     static_cast<QWidget*>(Label4), static_cast<QWidget*>(DateTimePicker3_),
                     static_cast<QWidget*>(Button1)})
    top->addWidget(w);
  top->addStretch();

  DBGridEh2_ = new QTableWidget(0, 5);
  DBGridEh2_->setObjectName("DBGridEh2");
  DBGridEh2_->setHorizontalHeaderLabels({QStringLiteral("关键词"), QStringLiteral("新闻数量"),
                                         QStringLiteral("微博数量"), QStringLiteral("其它数量"),
                                         QStringLiteral("总计数量")});
  DBGridEh2_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGridEh2_->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGridEh2_->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGridEh2_->setAlternatingRowColors(true);
  DBGridEh2_->verticalHeader()->hide();
  // Every column in view: the keyword takes what the counts leave.
  DBGridEh2_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  DBGridEh2_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  DBGridEh2_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  DBGridEh2_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  DBGridEh2_->setFixedWidth(408);
  DBGridEh2_->setContextMenuPolicy(Qt::CustomContextMenu);
  pm1_ = new QMenu(this);
  pm1_->setObjectName("pm1");
  QAction* N1 = pm1_->addAction(QStringLiteral("刷新&"));
  N1->setObjectName("N1");
  connect(N1, &QAction::triggered, this, [this] { RunRanking(orderClause_); });
  connect(DBGridEh2_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { pm1_->popup(DBGridEh2_->viewport()->mapToGlobal(p)); });
  connect(DBGridEh2_, &QTableWidget::currentCellChanged, this, [this](int row, int, int prev, int) {
    if (rowHandlerAttached_ && row != prev) DrawChartForRow(row);
  });
  connect(DBGridEh2_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { DrawChartForRow(row); });

  chart_ = new QChart;
  chart_->setBackgroundBrush(Qt::white);
  chart_->setPlotAreaBackgroundBrush(Qt::white);
  chart_->setPlotAreaBackgroundVisible(true);
  Series3_ = new QLineSeries;
  Series3_->setObjectName("Series3");
  Series3_->setName(QStringLiteral("总计数量"));
  Series3_->setColor(Qt::red);
  Series3_->setPointsVisible(true);
  Series3_->setLightMarker(SquareMarker(Qt::red));
  Series3_->setPointLabelsVisible(false);
  Series1_ = new QBarSet(QStringLiteral("新闻数量"));
  Series1_->setObjectName("Series1");
  Series1_->setColor(Qt::blue);
  Series4_ = new QBarSet(QStringLiteral("微博数量"));
  Series4_->setObjectName("Series4");
  Series4_->setColor(QColor(0x80, 0x00, 0x80));
  Series2_ = new QBarSet(QStringLiteral("其它数量"));
  Series2_->setObjectName("Series2");
  Series2_->setColor(Qt::green);
  bars_ = new QBarSeries;
  bars_->append({Series1_, Series4_, Series2_});
  bars_->setLabelsVisible(false);
  chart_->addSeries(Series3_);
  chart_->addSeries(bars_);
  axisX_ = new QBarCategoryAxis;
  axisY_ = new QValueAxis;
  axisY_->setLabelFormat("%d");
  axisY_->setTickType(QValueAxis::TicksDynamic);
  axisY_->setTickAnchor(0);
  chart_->addAxis(axisX_, Qt::AlignBottom);
  chart_->addAxis(axisY_, Qt::AlignLeft);
  bars_->attachAxis(axisX_);
  bars_->attachAxis(axisY_);
  // The total line on an axis of its own, hidden, that runs from half a day before
  // the first to half a day after the last, as the days' axis does: its points
  // stand on the middle of each day's bars. (A category axis keeps only one of
  // the series it serves in step when its days change; the line spread from edge
  // to edge and stood beside the bars.)
  lineDays_ = new QValueAxis;
  lineDays_->setVisible(false);
  chart_->addAxis(lineDays_, Qt::AlignBottom);
  Series3_->attachAxis(lineDays_);
  Series3_->attachAxis(axisY_);
  auto* Chart1 = new QChartView(chart_);
  Chart1->setObjectName("Chart1");
  Chart1->setRenderHint(QPainter::Antialiasing);

  auto* body = new QHBoxLayout;
  body->addWidget(DBGridEh2_);
  body->addWidget(Chart1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(body, 1);
}

DateTime TfrmKeyAns::From() const { return FromQDate(DateTimePicker2_->date()); }
DateTime TfrmKeyAns::To() const { return FromQDate(DateTimePicker3_->date()); }

void TfrmKeyAns::RunRanking(const std::string& orderClause) {
  orderClause_ = orderClause;
  rowHandlerAttached_ = false;
  DBGridEh2_->setRowCount(0);
  std::vector<RankingRow> rows;
  try {
    rows = RankKeywords(db_, From(), To(), orderClause_);
  } catch (const StoreError& e) {
    rowHandlerAttached_ = true;
    QMessageBox::warning(this, windowTitle(), FromGbk(e.what()));
    return;
  }
  DBGridEh2_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const RankingRow& row = rows[r];
    const int values[] = {row.counts.news, row.counts.weibo, row.counts.other, row.counts.total};
    DBGridEh2_->setItem(r, 0, new QTableWidgetItem(FromGbk(row.keyword)));
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem;
      item->setData(Qt::DisplayRole, values[c]);
      DBGridEh2_->setItem(r, c + 1, item);
    }
  }
  if (!rows.empty()) DBGridEh2_->setCurrentCell(0, 0);
  rowHandlerAttached_ = true;
  if (!rows.empty()) DrawChartForRow(0);
}

void TfrmKeyAns::DrawChartForRow(int row) {
  if (row < 0 || row >= DBGridEh2_->rowCount() || !DBGridEh2_->item(row, 0)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::string keyword = ToGbk(DBGridEh2_->item(row, 0)->text());
  chart_->setTitle(FromGbk(TrendTitle(keyword, From(), To())));
  Series3_->clear();
  for (QBarSet* set : {Series1_, Series4_, Series2_}) set->remove(0, set->count());
  axisX_->clear();

  QStringList days;
  int highest = 0;
  for (const TrendPoint& p : KeywordTrend(db_, keyword, From(), To(), [] { QApplication::processEvents(); })) {
    Series3_->append(days.size(), p.counts.total);
    Series1_->append(p.counts.news);
    Series4_->append(p.counts.weibo);
    Series2_->append(p.counts.other);
    days << QString::fromStdString(DayLabel(p.day));
    highest = std::max(highest, p.counts.total);
  }
  axisX_->append(days);
  lineDays_->setRange(-0.5, days.size() - 0.5);
  // Upright labels while they fit side by side, turned on end past two weeks.
  axisX_->setLabelsAngle(days.size() > 14 ? -90 : 0);
  // Whole-number steps, about five of them, and a top that is a whole step.
  const int step = std::max(1, (highest + 4) / 5);
  axisY_->setTickInterval(step);
  axisY_->setRange(0, std::max(step, (highest + step - 1) / step * step));
  QApplication::restoreOverrideCursor();
}
