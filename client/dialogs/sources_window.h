// TfrmWebSource ("管理自定义信息源网站"): the information sources window.
#pragma once
// TfrmWebSource ("管理自定义信息源网站"): the user's information sources in a grid,
// with the group filter, search, add, edit, delete, the four batch changes, the
// group window, export and import.
#include <QDialog>
#include <string>
#include <vector>

class Connection;
class QComboBox;
class QLineEdit;
class SelectGrid;

class TfrmWebSource : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmWebSource(Connection& conn, QWidget* parent = nullptr);

  bool Changed() const { return changed_; }
  SelectGrid* Grid() const { return grid_; }

  void GroupFilterChanged();
  void SearchClick();
  void AddClick();
  void EditClick();
  void DeleteClick();
  void BatchDepthClick();
  void BatchTypeClick();
  void BatchGroupClick();
  void BatchEnabledClick();
  void GroupsClick();
  void ExportClick();
  void ImportClick();
  // The sources as an outline file for feed readers, and such a file read in.
  void ExportOpmlClick();
  void ImportOpmlClick();
  void OkClick();

 private:
  void FillGroupList(const std::string& select);

  Connection& conn_;
  bool changed_ = false;
  QComboBox* groupFilter_;
  QLineEdit* name_;
  QComboBox* depth_;
  QComboBox* state_;
  SelectGrid* grid_;
};

// The opener (toolbar " 管理信息源 ", menu "管理信息源&"): restarts the collector after
// any change, however the window was closed.
void OpenWebSourceManager(QWidget* parent, Connection& conn);
