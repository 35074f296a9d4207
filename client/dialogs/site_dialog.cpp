// Tfrmaddweb: the site dialog of subscriptions and common links.
#include "client/dialogs/site_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/dialogs/feed_finder.h"
#include "client/links/links_panel.h"
#include "client/list_rules/address_rules.h"
#include "client/list_rules/source_rules.h"
#include "client/app/prompts.h"
#include "client/widgets/enter_moves_on.h"
#include "client/widgets/form_parts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"

Tfrmaddweb::Tfrmaddweb(QWidget* parent) : QDialog(parent) {
  setObjectName("frmaddweb");
  setWindowTitle(FromGbk("新增常用网址"_gbk));
  nameLabel_ = NamedLabel(this, "Label1", "网 站 名:"_gbk);
  auto* addressLabel = NamedLabel(this, "Label2", "网     址:"_gbk);
  listLabel_ = NamedLabel(this, "Label3", "类  别:"_gbk);
  modeLabel_ = NamedLabel(this, "Label4", "采集方式:"_gbk);
  nameEdit_ = new QLineEdit(this);
  nameEdit_->setObjectName("Edit1");
  addressEdit_ = new QLineEdit("http://", this);
  addressEdit_->setObjectName("Edit2");
  // The input method is switched off for the address field, so characters go in directly instead
  // of through composition.
  addressEdit_->setAttribute(Qt::WA_InputMethodEnabled, false);
  list_ = NamedList(this, "ComboBox1", {"新闻"_gbk, "论坛"_gbk});
  mode_ = NamedList(this, "ComboBox2", DepthNames());
  mode_->setToolTip(FromGbk(DepthHint()));
  enabled_ = new QCheckBox(FromGbk("启用"_gbk), this);
  enabled_->setObjectName("CheckBox1");
  auto* ok = NamedButton(this, "BitBtn1", "确   定"_gbk);
  auto* cancel = NamedButton(this, "BitBtn2", "取  消"_gbk);

  auto* grid = new QGridLayout;
  grid->addWidget(nameLabel_, 0, 0);
  grid->addWidget(nameEdit_, 0, 1);
  grid->addWidget(addressLabel, 1, 0);
  grid->addWidget(addressEdit_, 1, 1);
  feedFinder_ = FeedFinderButton(this, addressEdit_, nameEdit_);
  grid->addWidget(feedFinder_, 1, 2);
  grid->addWidget(listLabel_, 2, 0);
  grid->addWidget(list_, 2, 1);
  grid->addWidget(modeLabel_, 3, 0);
  grid->addWidget(mode_, 3, 1);
  grid->addWidget(enabled_, 4, 1);
  auto* buttons = ButtonRow({ok, cancel});
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  // The widgets are hidden after they are added to the grid. Hidden widgets take no space, so the
  // dialog opens with two rows.
  for (QWidget* w : std::initializer_list<QWidget*>{listLabel_, list_, modeLabel_, mode_, enabled_, feedFinder_})
    w->hide();
  setMinimumWidth(400);

  for (QWidget* w : std::initializer_list<QWidget*>{nameEdit_, addressEdit_, list_, mode_, enabled_}) EnterMovesOn(w);
  connect(ok, &QPushButton::clicked, this, &Tfrmaddweb::OkClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// This caption is only a default. A later SetCaption replaces it, and PromptSite calls SetCaption
// after SetEntry for that reason.
void Tfrmaddweb::SetEntry(const std::string& name, const std::string& address) {
  nameEdit_->setText(FromGbk(name));
  addressEdit_->setText(FromGbk(address));
  setWindowTitle(FromGbk("编辑常用网站信息"_gbk));
}

void Tfrmaddweb::SetCaption(const std::string& caption) { setWindowTitle(FromGbk(caption)); }
void Tfrmaddweb::SetNameLabel(const std::string& label) { nameLabel_->setText(FromGbk(label)); }
void Tfrmaddweb::SetListLabel(const std::string& label) { listLabel_->setText(FromGbk(label)); }

void Tfrmaddweb::ShowFeedFinder() { feedFinder_->show(); }

void Tfrmaddweb::ShowExtraRows() {
  for (QWidget* w : std::initializer_list<QWidget*>{listLabel_, list_, modeLabel_, mode_, enabled_}) w->show();
}

// The items are filled before the selection, because SelectEntry can only pick among entries
// already in the list.
void Tfrmaddweb::SetListItems(const std::vector<std::string>& items, const std::string& select) {
  FillList(list_, items);
  SelectEntry(list_, select);
}

void Tfrmaddweb::SetModeItems(const std::vector<std::string>& items, const std::string& select) {
  FillList(mode_, items);
  SelectEntry(mode_, select);
}

void Tfrmaddweb::SetEnabledState(bool enabled) { enabled_->setChecked(enabled); }

// The leading "::" calls the free ListText. Without it the member of the same name would hide the
// free one and call itself.
std::string Tfrmaddweb::ListText() const { return ::ListText(list_); }
std::string Tfrmaddweb::ModeText() const { return ::ListText(mode_); }
bool Tfrmaddweb::EnabledState() const { return enabled_->isChecked(); }

// Both fields are tidied first. EntryProblem checks the raw pair. Only if it passes is the address
// normalised and its form checked, so AddressFormProblem sees the normalised text. On any problem
// a message is shown and the dialog stays open.
void Tfrmaddweb::OkClick() {
  std::string name = TidyEntry(ToGbk(nameEdit_->text()));
  std::string address = TidyEntry(ToGbk(addressEdit_->text()));
  std::string problem = EntryProblem(name, address);
  if (problem.empty()) {
    address = NormaliseAddress(address);
    problem = AddressFormProblem(address);
  }
  // The blog check runs only when the list shows "博客". The default items "新闻" and "论坛" lack that
  // entry, so the check applies only after SetListItems supplies it.
  if (problem.empty() && ListText() == "博客"_gbk) problem = BlogAddressProblem(address);
  if (!problem.empty()) {
    ShowMessage(problem);
    return;
  }
  // name_ and address_ are assigned only here, after every check passed. After a cancel, Name and
  // Address keep their earlier values.
  name_ = name;
  address_ = address;
  accept();
}

std::optional<SiteEntry> PromptSite(QWidget* parent, const std::string& caption, const SiteEntry& preset) {
  Tfrmaddweb dialog(parent);
  if (!preset.name.empty() || !preset.address.empty()) dialog.SetEntry(preset.name, preset.address);
  if (!caption.empty()) dialog.SetCaption(caption);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return SiteEntry{dialog.Name(), dialog.Address()};
}
