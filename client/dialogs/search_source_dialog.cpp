#include "client/dialogs/search_source_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/app/prompts.h"
#include "client/list_rules/address_rules.h"
#include "client/widgets/enter_moves_on.h"
#include "client/widgets/form_parts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"

SearchSourceDialog::SearchSourceDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("frmaddsearch");
  setWindowTitle(FromGbk("新增搜索源"_gbk));
  name_ = new QLineEdit(this);
  name_->setObjectName("Edit1");
  url_ = new QLineEdit("http://", this);
  url_->setObjectName("Edit2");
  url_->setAttribute(Qt::WA_InputMethodEnabled, false);
  url_->setMinimumWidth(420);
  encoding_ = NamedList(this, "ComboBox1", KeywordEncodings());
  kind_ = NamedList(this, "ComboBox2", SearchItemKinds());
  enabled_ = new QCheckBox(FromGbk("启用"_gbk), this);
  enabled_->setObjectName("CheckBox1");
  enabled_->setChecked(true);
  auto* hint = NamedLabel(this, "Label5",
                          "在搜索地址中用{keyword}代表关键词，用{page}代表页码(从1开始，可不用)。\n"
                          "搜索服务返回RSS订阅源或网页均可，网页中读取标题链接、日期和摘要。"_gbk);
  hint->setStyleSheet("color: navy");
  auto* ok = NamedButton(this, "BitBtn1", "确   定"_gbk);
  auto* cancel = NamedButton(this, "BitBtn2", "取  消"_gbk);

  auto* form = new QFormLayout;
  form->addRow(FromGbk("名    称："_gbk), name_);
  form->addRow(FromGbk("搜索地址："_gbk), url_);
  form->addRow(QString(), hint);
  form->addRow(FromGbk("关键词编码："_gbk), encoding_);
  form->addRow(FromGbk("类    别："_gbk), kind_);
  form->addRow(enabled_);
  auto* buttons = ButtonRow({ok, cancel});
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  setFixedSize(sizeHint().expandedTo(QSize(560, 260)));

  for (QWidget* w : std::initializer_list<QWidget*>{name_, url_, encoding_, kind_, enabled_}) EnterMovesOn(w);
  connect(ok, &QPushButton::clicked, this, &SearchSourceDialog::OkClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SearchSourceDialog::SetEntry(const SearchSourceEntry& e) {
  setWindowTitle(FromGbk("修改搜索源"_gbk));
  name_->setText(FromGbk(e.name));
  url_->setText(FromGbk(e.searchurl));
  SelectEntry(encoding_, e.kwcode);
  SelectEntry(kind_, e.newstype);
  enabled_->setChecked(e.enabled);
}

void SearchSourceDialog::OkClick() {
  const std::string name = TidyEntry(ToGbk(name_->text()));
  const std::string url = TidyEntry(ToGbk(url_->text()));
  const std::string problem = SearchEntryProblem(name, url);
  if (!problem.empty()) {
    ShowMessage(problem);
    return;
  }
  entry_.name = name;
  entry_.searchurl = NormaliseSearchUrl(url);
  entry_.kwcode = ListText(encoding_);
  entry_.newstype = ListText(kind_);
  entry_.enabled = enabled_->isChecked();
  accept();
}
