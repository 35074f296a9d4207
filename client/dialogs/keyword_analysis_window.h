// TfrmKeyAns (关键词分析): the keyword analysis window.
#pragma once
// 关键词分析: the keyword ranking for a date range and the trend chart of the
// keyword under the cursor.
#include <QDialog>
#include <string>

#include "common/core/datetime.h"

class Connection;
class QDateEdit;
class QTableWidget;
class QChart;
class QLineSeries;
class QBarSeries;
class QBarSet;
class QBarCategoryAxis;
class QValueAxis;
class QMenu;

class TfrmKeyAns : public QDialog {
  Q_OBJECT
 public:
  // `days` is the retention setting: the window opens on [today - days, today].
  TfrmKeyAns(Connection& db, int days, QWidget* parent = nullptr);

  // Reruns the ranking with the given order clause and draws the first row's chart.
  void RunRanking(const std::string& orderClause);
  // Draws the chart of the keyword in the given ranking row.
  void DrawChartForRow(int row);

 private:
  void BuildUi();
  DateTime From() const;
  DateTime To() const;

  Connection& db_;
  std::string orderClause_;
  QDateEdit* DateTimePicker2_ = nullptr;
  QDateEdit* DateTimePicker3_ = nullptr;
  QTableWidget* DBGridEh2_ = nullptr;
  QChart* chart_ = nullptr;
  QLineSeries* Series3_ = nullptr;
  QBarSet* Series1_ = nullptr;
  QBarSet* Series4_ = nullptr;
  QBarSet* Series2_ = nullptr;
  QBarSeries* bars_ = nullptr;
  QBarCategoryAxis* axisX_ = nullptr;
  QValueAxis* axisY_ = nullptr;
  QValueAxis* lineDays_ = nullptr;  // the total line's days, hidden
  QMenu* pm1_ = nullptr;
  bool rowHandlerAttached_ = true;
};
