// TfrmOrderPage ("订阅网页管理"): the subscribed pages window.
#pragma once
// TfrmOrderPage ("订阅网页管理"): the subscribed pages in a grid, with the column
// filter, search, add, edit, delete, the three batch changes, the column window,
// export and import.
#include <QDialog>
#include <functional>
#include <string>

class Connection;
class QComboBox;
class QLineEdit;
class SelectGrid;
class Tfrmaddweb;

class TfrmOrderPage : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmOrderPage(Connection& conn, QWidget* parent = nullptr);

  bool Changed() const { return changed_; }
  SelectGrid* Grid() const { return grid_; }

  void ColumnFilterChanged();
  void SearchClick();
  void AddClick();
  void EditClick();
  void DeleteClick();
  void BatchColumnClick();
  void BatchModeClick();
  void BatchEnabledClick();
  void ColumnsClick();
  void ExportClick();
  void ImportClick();
  void OkClick();

 private:
  void FillColumnList();
  void PrepareSiteDialog(Tfrmaddweb& dialog, const std::string& caption, const std::string& column,
                         const std::string& mode, bool enabled);

  Connection& conn_;
  bool changed_ = false;
  QComboBox* columnFilter_;
  QLineEdit* name_;
  QComboBox* mode_;
  QComboBox* state_;
  SelectGrid* grid_;
};

// The Tools menu entry "订阅网页管理&" (and the toolbar "管理订阅"): after a change the
// subscription tree is rebuilt and the collector restarted.
void OpenOrderPageManager(QWidget* parent, Connection& conn);
// The Tools menu entry "订阅栏目设置&": the column window, then the subscription tree rebuilt.
void OpenOrderColumnManager(QWidget* parent, Connection& conn);
