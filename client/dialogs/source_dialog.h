// Tfrmaddsource: the dialog of one information source.
#pragma once
// Tfrmaddsource: one information source: name, address, group (with "新增分组"),
// item kind, collection depth and enabled state.
#include <QDialog>
#include <string>

#include "client/list_rules/source_rules.h"

class Connection;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class Tfrmaddsource : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrmaddsource(Connection& conn, QWidget* parent = nullptr);

  // Edit mode ("修改信息源网站") preset from a stored source; an empty group selects none.
  void SetEntry(const SourceEntry& entry);
  // The checked and normalised entry; valid after exec() returned Accepted.
  const SourceEntry& Entry() const { return entry_; }

  void OkClick();
  void AddGroupClick();

 private:
  void FillGroups(const std::string& select, bool selectFirst);

  Connection& conn_;
  bool editing_ = false;
  SourceEntry entry_;
  QLineEdit* name_;
  QPushButton* finder_ = nullptr;
  QLineEdit* address_;
  QComboBox* group_;
  QComboBox* type_;
  QComboBox* depth_;
  QCheckBox* enabled_;
};
