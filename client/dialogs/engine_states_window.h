#pragma once
// "采集源状态": the built-in search engines with how their result pages read lately,
// as the collector reports them (collectstate rows of kind "engine"): state, last
// success, last failure and the collector's line about them, and a switch per engine
// so that one whose service no longer answers can be left out of collecting.
#include <QDialog>

class Connection;
class QTableWidget;

class EngineStatesWindow : public QDialog {
  Q_OBJECT
 public:
  explicit EngineStatesWindow(Connection& conn, QWidget* parent = nullptr);

  // Reads the states again.
  void Reload();
  // Writes the switches that changed into news.ini; true when any did.
  bool SaveSwitches();

  QTableWidget* Table() const { return table_; }

 private:
  Connection& conn_;
  QTableWidget* table_;
};

// The opener (menu "采集源状态&"): restarts the collector when a switch changed.
void OpenEngineStates(QWidget* parent, Connection& conn);
