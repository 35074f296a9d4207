// TfrmAddFavor: the favourite dialog ("加入收藏" / "编辑收藏").
#pragma once
// TfrmAddFavor: the name and folder of a favourite ("加入收藏" / "编辑收藏").
#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmAddFavor : public QDialog {
  Q_OBJECT
 public:
  // `folders` fill the editable drop-down, whose text starts as `folder`.
  TfrmAddFavor(QWidget* parent, const std::string& title, const std::vector<std::string>& folders,
               const std::string& folder = "");
  // The edit form: caption "编辑收藏", button "确定修改".
  void SetEditMode();

  std::string Name() const;     // trimmed
  std::string Folder() const;   // as typed; the caller trims it

  // BitBtn1: refuses an empty name with "收藏名称不能为空!".
  void Confirm();

 private:
  QLineEdit* edit1_;
  QComboBox* comboBox1_;
  QPushButton* bitBtn1_;
};
