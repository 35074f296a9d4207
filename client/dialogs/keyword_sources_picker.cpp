// TfrmeditSource: the picker of a keyword's collection sources.
#include "client/dialogs/keyword_sources_picker.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "client/list_rules/name_rules.h"
#include "client/list_rules/source_rules.h"
#include "client/widgets/form_parts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"

TfrmeditSource::TfrmeditSource(Connection& conn, QWidget* parent) : QDialog(parent) {
  setObjectName("frmeditSource");
  setWindowTitle(FromGbk("批量修改采集来源"_gbk));
  builtin_ = new QCheckBox(FromGbk("系统内置网站"_gbk), this);
  builtin_->setObjectName("CheckBox1");
  builtin_->setChecked(true);
  groups_ = new QListWidget(this);
  groups_->setObjectName("CheckListBox1");
  for (const auto& name : GroupNames(conn)) {
    auto* item = new QListWidgetItem(FromGbk(name), groups_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  auto* all = NamedButton(this, "btnAll", "全选"_gbk);
  auto* none = NamedButton(this, "btnClear", "清除"_gbk);
  connect(all, &QPushButton::clicked, this, [this] { TickAllGroups(true); });
  connect(none, &QPushButton::clicked, this, [this] { TickAllGroups(false); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(builtin_);
  auto* labelRow = new QHBoxLayout;
  labelRow->addWidget(NamedLabel(this, "Label1", "自定义信息源网站："_gbk));
  labelRow->addStretch();
  labelRow->addWidget(all);
  labelRow->addWidget(none);
  layout->addLayout(labelRow);
  layout->addWidget(groups_);
  QHBoxLayout* buttons = OkCancelRow(this, "确     定"_gbk, "取　消"_gbk);
  layout->addLayout(buttons);
  // Build the list before the dialog reports success.
  auto* ok = findChild<QPushButton*>("BitBtn1");
  disconnect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(ok, &QPushButton::clicked, this, [this] {
    BuildResult();
    accept();
  });
  resize(320, 360);
}

void TfrmeditSource::Preset(const std::string& list) {
  std::string trimmed = TrimText(list);
  builtin_->setChecked(SourceListHas(trimmed, BuiltinSourceName()));
  for (int i = 0; i < groups_->count(); ++i) {
    QListWidgetItem* item = groups_->item(i);
    item->setCheckState(SourceListHas(trimmed, ToGbk(item->text())) ? Qt::Checked : Qt::Unchecked);
  }
}

void TfrmeditSource::TickAllGroups(bool ticked) {
  for (int i = 0; i < groups_->count(); ++i) groups_->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TfrmeditSource::BuildResult() {
  std::vector<std::string> ticked;
  for (int i = 0; i < groups_->count(); ++i)
    if (groups_->item(i)->checkState() == Qt::Checked) ticked.push_back(ToGbk(groups_->item(i)->text()));
  result_ = BuildSourceList(builtin_->isChecked(), ticked);
}

bool ChooseSources(QWidget* parent, Connection& conn, std::string& list) {
  TfrmeditSource picker(conn, parent);
  picker.setWindowTitle(FromGbk("选择采集来源"_gbk));
  picker.Preset(list);
  if (picker.exec() != QDialog::Accepted) return false;
  list = picker.Result();
  return true;
}
