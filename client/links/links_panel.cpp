#include "client/links/links_panel.h"

#include <QApplication>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

#include "client/dialogs/site_dialog.h"
#include "client/app/prompts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"

namespace {
QAction* Named(QMenu* menu, const char* objectName, const char* caption) {
  QAction* a = menu->addAction(QString::fromUtf8(caption));
  a->setObjectName(objectName);
  return a;
}
}  // namespace

LinksPanel::LinksPanel(Connection& db, QWidget* parent) : QWidget(parent), db_(db), prompt_(PromptSite) {
  setObjectName("LinksPanel");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* group = new QGroupBox(FromGbk("常用网址"_gbk), this);
  group->setObjectName("GroupBox1");
  outer->addWidget(group);
  auto* inner = new QVBoxLayout(group);
  inner->setContentsMargins(2, 2, 2, 2);
  list_ = new QListWidget(group);
  list_->setObjectName("ListView1");
  list_->setCursor(Qt::PointingHandCursor);
  list_->setToolTip(FromGbk("双击访问网站,右键管理网站"_gbk));
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setResizeMode(QListView::Adjust);   // re-arranged whenever it is resized
  list_->setBackgroundRole(QPalette::Window);
  inner->addWidget(list_);

  menu_ = new QMenu(this);
  menu_->setObjectName("PopupMenu1");
  open_ = Named(menu_, "N6", "打开网站&");
  add_ = Named(menu_, "N7", "新增网站&");
  edit_ = Named(menu_, "N9", "编辑网站&");
  remove_ = Named(menu_, "N8", "删除网站&");
  connect(open_, &QAction::triggered, this, &LinksPanel::OpenSelected);
  connect(add_, &QAction::triggered, this, &LinksPanel::AddSite);
  connect(edit_, &QAction::triggered, this, &LinksPanel::EditSelected);
  connect(remove_, &QAction::triggered, this, &LinksPanel::DeleteSelected);
  connect(menu_, &QMenu::aboutToShow, this, &LinksPanel::UpdateMenu);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { menu_->popup(list_->viewport()->mapToGlobal(at)); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
  SetListStyle(false);
}

void LinksPanel::SetListStyle(bool list) {
  list_->setViewMode(list ? QListView::ListMode : QListView::IconMode);
  list_->setFlow(list ? QListView::TopToBottom : QListView::LeftToRight);
  list_->setWrapping(!list);
  list_->setIconSize(list ? QSize(16, 16) : QSize(32, 32));
}

void LinksPanel::Fill() {
  list_->clear();
  const QIcon picture = QApplication::style()->standardIcon(QStyle::SP_DirLinkIcon);
  try {
    for (const WebLink& link : LoadLinks(db_)) list_->addItem(new QListWidgetItem(picture, FromGbk(link.name)));
  } catch (const std::exception&) {
  }
}

std::string LinksPanel::SelectedName() const {
  QListWidgetItem* item = list_->currentItem();
  return item && item->isSelected() ? ToGbk(item->text()) : std::string();
}

void LinksPanel::UpdateMenu() {
  const bool selected = !SelectedName().empty();
  open_->setEnabled(selected);
  edit_->setEnabled(selected);
  remove_->setEnabled(selected);
  add_->setEnabled(true);
}

void LinksPanel::OpenSelected() {
  const std::string name = SelectedName();
  if (name.empty()) return;
  try {
    if (auto link = LinkByName(db_, name)) emit openSite(FromGbk(link->site), OpeningFor(openStyle_));
  } catch (const std::exception&) {
  }
}

void LinksPanel::AddSite() {
  if (!prompt_) return;
  const auto entry = prompt_(this, "新增常用网址"_gbk, {"", "http://"});
  if (!entry || entry->name.empty()) return;
  try {
    const std::string message = AddLink(db_, entry->name, entry->address);
    if (!message.empty()) {
      ShowMessage(message);
      return;
    }
    list_->addItem(new QListWidgetItem(QApplication::style()->standardIcon(QStyle::SP_DirLinkIcon),
                                       FromGbk(entry->name)));
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
}

void LinksPanel::EditSelected() {
  const std::string name = SelectedName();
  if (name.empty() || !prompt_) return;
  try {
    const WebLink link = LinkByName(db_, name).value_or(WebLink{0, name, ""});
    const auto entry = prompt_(this, "编辑常用网站信息"_gbk, {name, link.site});
    if (!entry || entry->name.empty()) return;
    const std::string message = EditLink(db_, link.id, entry->name, entry->address);
    if (!message.empty()) {
      ShowMessage(message);
      return;
    }
    list_->currentItem()->setText(FromGbk(entry->name));
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
}

void LinksPanel::DeleteSelected() {
  const std::string name = SelectedName();
  if (name.empty()) return;
  const std::string message = DeleteLink(db_, name);
  if (!message.empty()) {
    ShowMessage(message);
    return;
  }
  delete list_->currentItem();
  list_->doItemsLayout();
}
