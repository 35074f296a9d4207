// TfrmFilter ("管理过滤词"): the filter words window.
#pragma once
// TfrmFilter ("管理过滤词"): the filter words in a grid, with search, add, modify,
// delete, batch enable and batch delete, export and import.
#include <QDialog>

class Connection;
class QLineEdit;
class SelectGrid;

class TfrmFilter : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFilter(Connection& conn, QWidget* parent = nullptr);

  bool Changed() const { return changed_; }
  SelectGrid* Grid() const { return grid_; }

  void SearchClick();
  void AddClick();
  void ModifyClick();
  void DeleteClick();
  void BatchEnabledClick();
  void BatchDeleteClick();
  void ExportClick();
  void ImportClick();

 private:
  void Reload();

  Connection& conn_;
  bool changed_ = false;
  QLineEdit* search_;
  SelectGrid* grid_;
};

// The opener (toolbar ToolButton15, menu N122): after a change, the cust.log line
// and a restart of the collector on the calling thread.
void OpenFilterManager(QWidget* parent, Connection& conn);
