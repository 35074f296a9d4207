// TfrmAddFavor: the favourite dialog ("加入收藏" / "编辑收藏").
#include "client/browser/favourite_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "client/list_rules/name_rules.h"
#include "client/app/prompts.h"
#include "client/widgets/form_parts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"

// The title fills the name box, and `folder` becomes the edit text of the folder box, so it may
// name a folder that is not in `folders`.
TfrmAddFavor::TfrmAddFavor(QWidget* parent, const std::string& title, const std::vector<std::string>& folders,
                           const std::string& folder)
    : QDialog(parent) {
  setObjectName("TfrmAddFavor");
  setWindowTitle(FromGbk("加入收藏"_gbk));
  auto* grid = new QGridLayout(this);
  grid->addWidget(NamedLabel(this, "Label1", "名           称："_gbk), 0, 0);
  edit1_ = new QLineEdit(FromGbk(title), this);
  edit1_->setObjectName("Edit1");
  grid->addWidget(edit1_, 0, 1);
  grid->addWidget(NamedLabel(this, "Label2", "收藏文件夹："_gbk), 1, 0);
  comboBox1_ = NamedList(this, "ComboBox1", folders);
  comboBox1_->setEditable(true);
  comboBox1_->setEditText(FromGbk(folder));
  grid->addWidget(comboBox1_, 1, 1);
  bitBtn1_ = NamedButton(this, "BitBtn1", "加入收藏"_gbk);
  bitBtn1_->setDefault(true);
  auto* cancel = NamedButton(this, "BitBtn2", "取　消"_gbk);
  grid->addWidget(bitBtn1_, 2, 0);
  grid->addWidget(cancel, 2, 1, Qt::AlignRight);
  // The add button goes through Confirm, which accepts only a name that is still non-empty after
  // trimming; cancel rejects without any check.
  connect(bitBtn1_, &QPushButton::clicked, this, &TfrmAddFavor::Confirm);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(380, 130);
}

void TfrmAddFavor::SetEditMode() {
  setWindowTitle(FromGbk("编辑收藏"_gbk));
  bitBtn1_->setText(FromGbk("确定修改"_gbk));
}

// The name is trimmed after GBK conversion, so a name of blanks counts as empty in Confirm; Folder
// is returned untrimmed.
std::string TfrmAddFavor::Name() const { return TrimText(ToGbk(edit1_->text())); }
std::string TfrmAddFavor::Folder() const { return ToGbk(comboBox1_->currentText()); }

void TfrmAddFavor::Confirm() {
  if (Name().empty()) {
    // Shows the message and leaves the dialog open so the user can correct the name.
    ShowMessage("收藏名称不能为空!"_gbk);
    return;
  }
  accept();
}
