// TfrmOrderPage ("订阅网页管理"): the subscribed pages window.
#pragma once
// TfrmOrderPage ("订阅网页管理"): the subscribed pages in a grid, with the column
// filter, search, add, edit, delete, the three batch changes, the column window,
// export and import.
#include <string>

#include "client/dialogs/grid_list_window.h"

class QComboBox;
class QLineEdit;
class Tfrmaddweb;

class TfrmOrderPage : public GridListWindow {
  Q_OBJECT
 public:
  explicit TfrmOrderPage(Connection& conn, QWidget* parent = nullptr);

  void ColumnFilterChanged();
  void SearchClick();
  void AddClick() override;
  void EditClick() override;
  void BatchColumnClick();
  void BatchModeClick();
  void ColumnsClick();

 private:
  void FillColumnList();
  void PrepareSiteDialog(Tfrmaddweb& dialog, const std::string& caption, const std::string& column,
                         const std::string& mode, bool enabled);

  QComboBox* columnFilter_;
  QLineEdit* name_;
  QComboBox* mode_;
  QComboBox* state_;
};

// The Tools menu entry "订阅网页管理&" (and the toolbar "管理订阅"): after a change the
// subscription tree is rebuilt and the collector restarted.
void OpenOrderPageManager(QWidget* parent, Connection& conn);
// The Tools menu entry "订阅栏目设置&": the column window, then the subscription tree rebuilt.
void OpenOrderColumnManager(QWidget* parent, Connection& conn);
