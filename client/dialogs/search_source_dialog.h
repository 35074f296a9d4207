#pragma once
// One search source: name, address template, keyword encoding, item kind, enabled.
#include <QDialog>

#include "client/list_rules/search_source_rules.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class SearchSourceDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SearchSourceDialog(QWidget* parent = nullptr);

  // Edit mode ("修改搜索源") preset from a stored source.
  void SetEntry(const SearchSourceEntry& entry);
  // The checked and normalised entry; valid after exec() returned Accepted.
  const SearchSourceEntry& Entry() const { return entry_; }

  void OkClick();

 private:
  SearchSourceEntry entry_;
  QLineEdit* name_;
  QLineEdit* url_;
  QComboBox* encoding_;
  QComboBox* kind_;
  QCheckBox* enabled_;
};
