// TfrmAddKey: the dialog that adds or modifies one keyword.
#include "client/dialogs/keyword_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/dialogs/keyword_sources_picker.h"
#include "client/list_rules/keyword_rules.h"
#include "client/list_rules/name_rules.h"
#include "client/app/prompts.h"
#include "client/quick_search/new_key_thread.h"
#include "client/widgets/enter_moves_on.h"
#include "client/widgets/form_parts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"

TfrmAddKey::TfrmAddKey(Connection& conn, QWidget* parent) : QDialog(parent), conn_(conn) {
  setObjectName("frmAddKey");
  setWindowTitle(FromGbk("新增关键词"_gbk));
  auto* note = NamedLabel(this, "Label1", "注意：多个词条间用空格隔开。"_gbk);
  note->setStyleSheet("color: red");
  edit_ = new QLineEdit(this);
  edit_->setObjectName("Edit1");
  category_ = NamedList(this, "ComboBox1", {});
  memo_ = new QPlainTextEdit(FromGbk(BuiltinSourceName()), this);
  memo_->setObjectName("Memo1");
  memo_->setReadOnly(true);
  memo_->setTabChangesFocus(true);
  memo_->setStyleSheet("background: #FFFFE1");  // info-tip background
  memo_->setFixedHeight(60);
  auto* pick = NamedButton(this, "SpeedButton1", "选择"_gbk);
  enabled_ = new QCheckBox(this);
  enabled_->setObjectName("CheckBox1");
  enabled_->setChecked(true);
  continuous_ = new QCheckBox(FromGbk("连续录入"_gbk), this);
  continuous_->setObjectName("CheckBox2");
  continuous_->setChecked(true);
  auto* save = NamedButton(this, "BitBtn1", "保存"_gbk);
  auto* cancel = NamedButton(this, "BitBtn2", "取消"_gbk);

  auto* form = new QFormLayout;
  form->addRow(note);
  form->addRow(FromGbk("关  键  词："_gbk), edit_);
  form->addRow(FromGbk("分类栏目："_gbk), category_);
  auto* memoRow = new QHBoxLayout;
  memoRow->addWidget(memo_, 1);
  memoRow->addWidget(pick);
  form->addRow(FromGbk("采集来源："_gbk), memoRow);
  form->addRow(FromGbk("是否启用："_gbk), enabled_);
  form->addRow(continuous_);
  auto* buttons = ButtonRow({save, cancel});
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  setFixedSize(sizeHint().expandedTo(QSize(380, 300)));

  // Enter in the keyword box saves (category and sources keep their choice, so
  // a list of keywords is typed one Enter after another); in the other controls
  // it moves on, and on "保存" it saves.
  connect(edit_, &QLineEdit::returnPressed, save, &QPushButton::click);
  save->setAutoDefault(true);
  EnterMovesOn(category_);
  EnterMovesOn(enabled_, save);
  EnterMovesOn(memo_, save);
  connect(pick, &QPushButton::clicked, this, &TfrmAddKey::PickSources);
  connect(save, &QPushButton::clicked, this, &TfrmAddKey::Save);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmAddKey::Prepare(const std::string& category) {
  edit_->clear();
  std::vector<std::string> names;
  for (Recordset rs = conn_.Open("select * from clstab order by clsid "); !rs.Eof(); rs.Next())
    names.push_back(rs["cls"].AsString());
  FillList(category_, names);
  SelectEntry(category_, category);
  enabled_->setChecked(true);
}

void TfrmAddKey::SetModify(int id, const std::string& keyword, const std::string& source, bool enabled) {
  id_ = id;
  setWindowTitle(FromGbk("修改关键词"_gbk));
  edit_->setText(FromGbk(keyword));
  memo_->setPlainText(FromGbk(source));
  enabled_->setChecked(enabled);
  continuous_->setVisible(false);
  continuous_->setChecked(false);
}

void TfrmAddKey::LockCategoryAndState() {
  category_->setEnabled(false);
  enabled_->setEnabled(false);
  enabled_->setChecked(true);
}

void TfrmAddKey::PickSources() {
  std::string list = ToGbk(memo_->toPlainText());
  if (ChooseSources(this, conn_, list)) memo_->setPlainText(FromGbk(list));
}

void TfrmAddKey::Save() {
  std::string trimmed = TrimText(ToGbk(edit_->text()));
  edit_->setText(FromGbk(trimmed));
  KeywordEntry entry;
  entry.id = id_;
  entry.typed = trimmed;
  entry.category = ListText(category_);
  entry.enabled = enabled_->isChecked();
  entry.source = ToGbk(memo_->toPlainText());
  KeywordSaveResult result = SaveKeyword(conn_, entry);
  if (!result.saved) {
    ShowMessage(result.message);
    if (trimmed.empty()) edit_->setFocus();
    return;
  }
  saved_ = true;
  if (id_ >= 0) {
    accept();
    return;
  }
  if (SourceListHas(entry.source, BuiltinSourceName())) TNewKeyThread::Start(1);
  if (continuous_->isChecked()) {
    edit_->clear();
    edit_->setFocus();
    if (onContinue_) onContinue_();
    return;
  }
  accept();
}
