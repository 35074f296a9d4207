// TfrmFilter ("管理过滤词"): the filter words window.
#pragma once
// TfrmFilter ("管理过滤词"): the filter words in a grid, with search, add, modify,
// delete, batch enable and batch delete, export and import.
#include "client/dialogs/grid_list_window.h"

class QLineEdit;

class TfrmFilter : public GridListWindow {
  Q_OBJECT
 public:
  explicit TfrmFilter(Connection& conn, QWidget* parent = nullptr);

  void SearchClick();
  void AddClick() override;
  void EditClick() override;
  void BatchDeleteClick();

 private:
  void Reload();
  void ReloadAfterImport() override { Reload(); }

  QLineEdit* search_;
};

// The opener (toolbar ToolButton15, menu N122): after a change, the cust.log line
// and a restart of the collector on the calling thread.
void OpenFilterManager(QWidget* parent, Connection& conn);
