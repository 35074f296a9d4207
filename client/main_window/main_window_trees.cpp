// TfrmMain: the keyword and subscription trees.
#include <QApplication>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

#include "client/app/app_context.h"
#include "client/main_window/main_window.h"
#include "client/app/prompts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "client/newinfo/new_item_listener.h"
#include "common/store/connection.h"

namespace {
// Pictures: 1 an open folder, 2 a closed folder, 3 a leaf.
QIcon Picture(int n) {
  // Any number other than 1 or 2 gives the leaf icon; FillTree passes 2 or 3 and
  // UpdateNodePictures passes 1 or 2.
  QStyle* s = QApplication::style();
  return s->standardIcon(n == 1 ? QStyle::SP_DirOpenIcon : n == 2 ? QStyle::SP_DirClosedIcon : QStyle::SP_FileIcon);
}

// Rebuilds a two-level tree: one top node per row of topSql, and under each the rows of a second
// query built by putting that row's topId value between childSqlHead and childSqlTail. For
// example, clsid 7 gives "...where clsid=7 and isvalid=true ...". Every node keeps its row id in
// Qt::UserRole, and that id is the key ReloadTree uses to find nodes again after a refill.
void FillTree(QTreeWidget* tree, Connection& db, const std::string& topSql, const char* topId, const char* topText,
              const std::string& childSqlHead, const std::string& childSqlTail, const char* childText,
              const std::string& expand, bool& gate) {
  // Clearing first deletes every old item, so pointers to old nodes are invalid after this call.
  tree->clear();
  auto tops = db.Open(topSql);
  for (; !tops.Eof(); tops.Next()) {
    auto* top = new QTreeWidgetItem(tree, {FromGbk(tops[topText].AsString())});
    top->setData(0, Qt::UserRole, tops[topId].AsInt());
    top->setIcon(0, Picture(2));
    auto children = db.Open(childSqlHead + std::to_string(tops[topId].AsInt()) + childSqlTail);
    for (; !children.Eof(); children.Next()) {
      auto* child = new QTreeWidgetItem(top, {FromGbk(children[childText].AsString())});
      // The child query must select a column named "id"; both callers' child SQL does.
      child->setData(0, Qt::UserRole, children["id"].AsInt());
      child->setIcon(0, Picture(3));
    }
    // The name is compared with the stored GBK text before conversion, so callers pass the name as
    // the database holds it. An empty name expands nothing.
    if (!expand.empty() && tops[topText].AsString() == expand) {
      // The gate is held true around this expansion, as ReloadTree and the click handler also do
      // around their own setExpanded calls.
      gate = true;
      top->setExpanded(true);
      gate = false;
    }
  }
}
}  // namespace

// Builds categories from clstab in iord order, each with its valid keywords, newest id first. A
// database error is shown to the user rather than passed on, and the icons are refreshed even
// after a failure.
void TfrmMain::FillKeywordTree(const std::string& expandCategory) {
  try {
    FillTree(TreeView1, MainConnection(), "select clsid,cls from clstab order by iord ", "clsid", "cls",
             "select id,keyword,clsid,isvalid,source from keystrings where clsid=",
             " and isvalid=true   order by id desc", "keyword", expandCategory, treeGate_);
  } catch (const std::exception& e) {
    ShowMessage("刷新关键词列表出错:"_gbk + e.what());
  }
  UpdateNodePictures(TreeView1);
}

void TfrmMain::ReloadListTrees() {
  // A dialog open over the window may hold a node of a tree (a category being renamed):
  // the trees are filled again once no dialog is open.
  if (QApplication::activeModalWidget()) {
    // Only one retry timer is queued at a time, because treeReloadWaiting_ blocks new timers until
    // the pending one fires and clears it. The whole check then repeats, so the reload is put off
    // once a second for as long as a modal dialog stays open.
    if (!treeReloadWaiting_) QTimer::singleShot(1000, this, [this] {
      treeReloadWaiting_ = false;
      ReloadListTrees();
    });
    treeReloadWaiting_ = true;
    return;
  }
  // No node is forced open; ReloadTree restores the nodes that were open before.
  ReloadTree(TreeView1, [this] { FillKeywordTree(""); });
  ReloadTree(TreeView2, [this] { FillSubscriptionTree(""); });
}

void TfrmMain::ReloadTree(QTreeWidget* tree, const std::function<void()>& fill) {
  // Nodes are known by their rows' ids, so a renamed category or column stays open.
  QSet<int> open;
  // Expanded top nodes are remembered by id, not by pointer or position, because fill() deletes
  // every item.
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->isExpanded()) open.insert(tree->topLevelItem(i)->data(0, Qt::UserRole).toInt());
  // chosenChild stays -1 when the current item is itself a top node, so only that top node is
  // selected again.
  int chosenTop = -1, chosenChild = -1;
  if (QTreeWidgetItem* item = tree->currentItem()) {
    QTreeWidgetItem* top = item->parent() ? item->parent() : item;
    chosenTop = top->data(0, Qt::UserRole).toInt();
    if (item->parent()) chosenChild = item->data(0, Qt::UserRole).toInt();
  }
  // The scroll position is put back only after the nodes are expanded again, when the tree has its
  // former height.
  const int scrolled = tree->verticalScrollBar()->value();
  fill();
  treeGate_ = true;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = tree->topLevelItem(i);
    const int id = top->data(0, Qt::UserRole).toInt();
    if (open.contains(id)) top->setExpanded(true);
    if (id != chosenTop) continue;
    QTreeWidgetItem* chosen = top;
    // If the chosen child's id is no longer under its top node, the top node itself becomes
    // current.
    for (int j = 0; chosenChild >= 0 && j < top->childCount(); ++j)
      if (top->child(j)->data(0, Qt::UserRole).toInt() == chosenChild) chosen = top->child(j);
    tree->setCurrentItem(chosen);
  }
  treeGate_ = false;
  tree->verticalScrollBar()->setValue(scrolled);
  // The fill callbacks set icons before the nodes were re-expanded, so they are set again here.
  UpdateNodePictures(tree);
}

bool TfrmMain::ListeningForLists() const { return listsListener_ && listsListener_->Listening(); }

void TfrmMain::FillSubscriptionTree(const std::string& expandColumn) {
  try {
    FillTree(TreeView2, MainConnection(), "select id,topname from ordertop order by iord ", "id", "topname",
             "select id,webname,website,topid from orderpage where topid=", "  order by id desc", "webname",
             expandColumn, treeGate_);
  } catch (const std::exception& e) {
    ShowMessage("刷新订阅栏目列表出错:"_gbk + e.what());
  }
  UpdateNodePictures(TreeView2);
}

// A top node shows an open folder only when it is expanded and has children, so an expanded empty
// category keeps the closed folder. Child icons stay as FillTree set them.
void TfrmMain::UpdateNodePictures(QTreeWidget* tree) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = tree->topLevelItem(i);
    top->setIcon(0, Picture(top->childCount() > 0 && top->isExpanded() ? 1 : 2));
  }
}

void TfrmMain::KeywordTreeDoubleClicked(QTreeWidgetItem* item) {
  // Double clicks are ignored while busy_ is set or an override cursor is shown. A child node
  // opens as a keyword and a top node as a category, each by its text converted to GBK.
  if (!item || busy_ || QApplication::overrideCursor()) return;
  const std::string name = ToGbk(item->text(0));
  if (item->parent())
    nav_->OpenKeyword(name);
  else
    nav_->OpenCategory(name);
}

void TfrmMain::SubscriptionTreeDoubleClicked(QTreeWidgetItem* item) {
  if (!item || busy_ || QApplication::overrideCursor()) return;
  // A top node opens as a subscription column and a child node as a subscribed page.
  nav_->OpenSubscription(ToGbk(item->text(0)), item->parent() == nullptr);
}

// A single click on a node with children opens or closes it; the expand arrows
// and the ←/→ keys work as in any tree.
void TfrmMain::ConnectTrees() {
  for (QTreeWidget* tree : {TreeView1, TreeView2}) {
    tree->setItemsExpandable(true);
    tree->setRootIsDecorated(true);
    connect(tree, &QTreeWidget::itemExpanded, this, [this, tree] { UpdateNodePictures(tree); });
    connect(tree, &QTreeWidget::itemCollapsed, this, [this, tree] { UpdateNodePictures(tree); });
    // Leaves ignore single clicks. A node with children toggles with the gate held, then its icons
    // are updated.
    connect(tree, &QTreeWidget::itemClicked, this, [this, tree](QTreeWidgetItem* item) {
      if (!item || item->childCount() == 0) return;
      treeGate_ = true;
      item->setExpanded(!item->isExpanded());
      treeGate_ = false;
      UpdateNodePictures(tree);
    });
  }
  connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { KeywordTreeDoubleClicked(item); });
  connect(TreeView2, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { SubscriptionTreeDoubleClicked(item); });
  connect(TreeView3, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { HistoryNodeDoubleClicked(item); });
  // TreeView3 uses the hovered node's text as the tree's tooltip.
  connect(TreeView3, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem* item) {
    if (item) TreeView3->setToolTip(item->text(0));
  });
}
