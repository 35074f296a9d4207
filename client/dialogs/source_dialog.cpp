// Tfrmaddsource: the dialog of one information source.
#include "client/dialogs/source_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/dialogs/feed_finder.h"
#include "client/list_rules/address_rules.h"
#include "client/app/prompts.h"
#include "client/widgets/enter_moves_on.h"
#include "client/widgets/form_parts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"

// conn_ is kept as a reference, so the Connection must outlive the dialog. In add mode the
// defaults are the second depth entry and "启用" ticked. The groups are loaded from the database
// last, after the combo box exists.
Tfrmaddsource::Tfrmaddsource(Connection& conn, QWidget* parent) : QDialog(parent), conn_(conn) {
  setObjectName("frmaddsource");
  setWindowTitle(FromGbk("新增信息源网站"_gbk));
  name_ = new QLineEdit(this);
  name_->setObjectName("Edit1");
  address_ = new QLineEdit("http://", this);
  address_->setObjectName("Edit2");
  address_->setAttribute(Qt::WA_InputMethodEnabled, false);
  group_ = NamedList(this, "ComboBox3", {});
  auto* newGroup = NamedButton(this, "btnNewGroup", "新增分组"_gbk);
  type_ = NamedList(this, "ComboBox1", {"新闻"_gbk, "论坛"_gbk});
  depth_ = NamedList(this, "ComboBox2", DepthNames());
  depth_->setCurrentIndex(1);
  depth_->setToolTip(FromGbk(DepthHint()));
  enabled_ = new QCheckBox(FromGbk("启用"_gbk), this);
  enabled_->setObjectName("CheckBox1");
  enabled_->setChecked(true);
  auto* ok = NamedButton(this, "BitBtn1", "确   定"_gbk);
  auto* cancel = NamedButton(this, "BitBtn2", "取  消"_gbk);

  auto* form = new QFormLayout;
  form->addRow(FromGbk("网 站 名："_gbk), name_);
  auto* addressRow = new QHBoxLayout;
  addressRow->addWidget(address_, 1);
  finder_ = FeedFinderButton(this, address_, name_);
  addressRow->addWidget(finder_);
  form->addRow(FromGbk("网     址："_gbk), addressRow);
  auto* groupRow = new QHBoxLayout;
  groupRow->addWidget(group_, 1);
  groupRow->addWidget(newGroup);
  form->addRow(FromGbk("分组名："_gbk), groupRow);
  form->addRow(FromGbk("类  别："_gbk), type_);
  form->addRow(FromGbk("采集方式："_gbk), depth_);
  form->addRow(enabled_);
  auto* buttons = ButtonRow({ok, cancel});
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // The size is fixed at the layout's size hint, widened to at least 420×260 where the hint is
  // smaller.
  setFixedSize(sizeHint().expandedTo(QSize(420, 260)));

  for (QWidget* w : std::initializer_list<QWidget*>{name_, address_, group_, type_, depth_, enabled_}) EnterMovesOn(w);
  connect(newGroup, &QPushButton::clicked, this, &Tfrmaddsource::AddGroupClick);
  connect(ok, &QPushButton::clicked, this, &Tfrmaddsource::OkClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  FillGroups("", true);
}

// The list is always refilled from GroupNames. With selectFirst the method returns right after
// filling. Otherwise the group is matched exactly by name. An empty or vanished name gives index
// -1, which clears the selection, and OkClick then refuses until a group is chosen.
void Tfrmaddsource::FillGroups(const std::string& select, bool selectFirst) {
  FillList(group_, GroupNames(conn_));
  if (selectFirst) return;
  int at = group_->findText(FromGbk(select), Qt::MatchExactly);
  group_->setCurrentIndex(at);
}

// editing_ makes AddGroupClick re-select the chosen group by name after a refill, instead of
// skipping the selection.
void Tfrmaddsource::SetEntry(const SourceEntry& e) {
  editing_ = true;
  setWindowTitle(FromGbk("修改信息源网站"_gbk));
  name_->setText(FromGbk(e.name));
  address_->setText(FromGbk(e.address));
  FillGroups(e.group, false);
  SelectEntry(type_, e.newstype);
  // ListIndexOfDepth turns the stored depth into a list position. OkClick uses DepthOfListIndex to
  // map it back.
  depth_->setCurrentIndex(ListIndexOfDepth(e.idepth));
  enabled_->setChecked(e.enabled);
}

// Name and address problems are checked before the group, so only one message shows at a time.
// entry_ is written only after every check passes, and only its address is normalised.
void Tfrmaddsource::OkClick() {
  std::string name = TidyEntry(ToGbk(name_->text()));
  std::string address = TidyEntry(ToGbk(address_->text()));
  std::string problem = EntryProblem(name, address);
  if (!problem.empty()) {
    ShowMessage(problem);
    return;
  }
  // Two cases are refused: an index of -1, left by an unmatched FillGroups, and an item whose text
  // is empty.
  if (group_->currentIndex() < 0 || group_->currentText().isEmpty()) {
    ShowMessage("请设立一个分组，如果确实不需要分组，就设一个默认分组也行哦。"_gbk);
    return;
  }
  entry_.name = name;
  entry_.address = NormaliseAddress(address);
  entry_.group = ListText(group_);
  entry_.newstype = ListText(type_);
  entry_.idepth = DepthOfListIndex(depth_->currentIndex());
  entry_.enabled = enabled_->isChecked();
  entry_.isfeed = FinderFoundFeed(finder_, address_);
  accept();
}

// A cancelled input does nothing. AddGroupFromSourceDialog's message is shown whether or not a
// group was added. The list is refilled only when added is true.
void Tfrmaddsource::AddGroupClick() {
  std::string typed;
  if (!InputText("分组名   "_gbk, "请输入分组名   "_gbk, typed)) return;
  bool added = false;
  std::string message = AddGroupFromSourceDialog(conn_, typed, added);
  if (!message.empty()) ShowMessage(message);
  if (!added) return;
  // The current name is read before FillGroups, because the refill replaces the items and would
  // lose it.
  std::string current = ListText(group_);
  FillGroups(current, !editing_);
}
