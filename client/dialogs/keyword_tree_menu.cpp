#include "client/dialogs/keyword_tree_menu.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

#include "client/app/app_context.h"
#include "client/app/collector_control.h"
#include "client/app/cust_log.h"
#include "client/dialogs/keyword_dialog.h"
#include "client/dialogs/keyword_follow_up.h"
#include "client/list_rules/keyword_rules.h"
#include "client/list_rules/name_list.h"
#include "client/list_rules/name_rules.h"
#include "client/app/prompts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "common/store/lists_notice.h"

namespace {

std::string NodeText(const QTreeWidgetItem* item) { return ToGbk(item->text(0)); }
bool IsKeywordNode(const QTreeWidgetItem* item) { return item && item->parent(); }

}  // namespace

void AddKeywordFromTree(QTreeWidget* tree, Connection& conn) {
  QTreeWidgetItem* item = tree->currentItem();
  if (!item) {
    ShowMessage("请先选择好分类栏目!"_gbk);
    return;
  }
  std::string category = NodeText(IsKeywordNode(item) ? item->parent() : item);
  {
    TfrmAddKey dialog(conn, tree->window());
    dialog.Prepare(category);
    dialog.LockCategoryAndState();
    dialog.exec();
  }
  CustLog("新增关键词:"_gbk);
  KeywordFollowUp(category);
}

void ModifyKeywordFromTree(QTreeWidget* tree, Connection& conn) {
  QTreeWidgetItem* item = tree->currentItem();
  if (!IsKeywordNode(item)) {
    ShowMessage("请先选中要修改的关键词!"_gbk);
    return;
  }
  std::string category = NodeText(item->parent());
  int id = item->data(0, Qt::UserRole).toInt();
  {
    TfrmAddKey dialog(conn, tree->window());
    dialog.Prepare(category);
    Recordset rs = conn.Open("select id,keyword,clsid,isvalid,source from keystrings where id=" + std::to_string(id));
    std::string source = rs.IsEmpty() ? std::string() : rs["source"].AsString();
    bool enabled = rs.IsEmpty() ? true : rs["isvalid"].AsBool();
    dialog.SetModify(id, NodeText(item), source, enabled);
    dialog.exec();
  }
  CustLog("修改关键词:"_gbk);
  KeywordFollowUp(category);
}

void DeleteKeywordFromTree(QTreeWidget* tree, Connection& conn) {
  QTreeWidgetItem* item = tree->currentItem();
  if (!IsKeywordNode(item)) {
    ShowMessage("请选择要删除的关键词!"_gbk);
    return;
  }
  try {
    conn.Execute("delete from keystrings where keyword=" + Q(NodeText(item)));
    AnnounceListsEdited(conn);
    delete item;
    StartPurgeOrphanItems(conn.Path());
    CustLog("删除关键词，重启采集程序:"_gbk);
    StartCollector();
  } catch (const StoreError& e) {
    ShowMessage("删除关键词出错:"_gbk + e.what());
  }
}

void AddCategoryFromTree(QTreeWidget* tree, Connection& conn) {
  std::string typed;
  if (!InputText("新增分类栏目　"_gbk, "请输入分类栏目名:　"_gbk, typed)) typed.clear();
  std::string name = CleanName(typed);
  if (name.empty()) {
    ShowMessage(CategoryList().emptyMessage);
    return;
  }
  int order = NextOrder(conn, CategoryList());
  if (!conn.Open("select clsid,cls,iord from clstab where cls=" + Q(name)).IsEmpty()) {
    ShowMessage("分类栏目名["_gbk + name + "]已经存在,不能重复!"_gbk);
    return;
  }
  conn.Execute("insert into clstab(cls,iord) values(" + Q(name) + "," + std::to_string(order) + ")");
  AnnounceListsEdited(conn);
  auto* node = new QTreeWidgetItem(tree, QStringList{FromGbk(name)});
  node->setData(0, Qt::UserRole, static_cast<int>(conn.LastInsertId()));
  tree->setCurrentItem(node);
}

void ModifyCategoryFromTree(QTreeWidget* tree, Connection& conn) {
  QTreeWidgetItem* item = tree->currentItem();
  if (!item) {
    ShowMessage("请先选中要修改的分类栏目!"_gbk);
    return;
  }
  if (IsKeywordNode(item)) {
    ShowMessage("请先选中要修改的分类栏目名!"_gbk);
    return;
  }
  std::string old = NodeText(item);
  std::string typed = old;
  if (!InputText("修改分类栏目　"_gbk, "请输入新的分类栏目名:　"_gbk, typed)) typed = old;
  std::string name = CleanName(typed);
  if (name.empty()) {
    ShowMessage(CategoryList().emptyMessage);
    return;
  }
  if (name == old) return;
  try {
    if (!conn.Open("select clsid,cls from clstab where cls=" + Q(name)).IsEmpty()) {
      ShowMessage("分类栏目名:"_gbk + name + "已经存在，不能重复!"_gbk);
      return;
    }
    conn.Execute("update clstab set cls=" + Q(name) + " where cls=" + Q(old));
    AnnounceListsEdited(conn);
    item->setText(0, FromGbk(name));
  } catch (const StoreError& e) {
    ShowMessage("修改分类栏目名出错:"_gbk + e.what());
  }
}

void DeleteCategoryFromTree(QTreeWidget* tree, Connection& conn) {
  QTreeWidgetItem* item = tree->currentItem();
  if (!item) {
    ShowMessage("请先选中要删除的分类栏目!"_gbk);
    return;
  }
  if (item->childCount() > 0) {
    ShowMessage("分类栏目中包含有关键词,不能删除.请先删除该分类栏目下所属的关键词!"_gbk);
    return;
  }
  if (IsKeywordNode(item)) {
    ShowMessage("请先选中要删除的分类栏目名!"_gbk);
    return;
  }
  try {
    conn.Execute("delete from clstab where cls=" + Q(NodeText(item)));
    AnnounceListsEdited(conn);
    delete item;
  } catch (const StoreError& e) {
    ShowMessage("删除分类栏目出错:"_gbk + e.what());
  }
}

void ConnectKeywordTreeMenu(QMenu* pm1, QTreeWidget* tree) {
  using Command = void (*)(QTreeWidget*, Connection&);
  const std::pair<const char*, Command> commands[] = {
      {"N1", AddKeywordFromTree},  {"N59", ModifyKeywordFromTree}, {"N2", DeleteKeywordFromTree},
      {"N3", AddCategoryFromTree}, {"N5", ModifyCategoryFromTree}, {"N4", DeleteCategoryFromTree},
  };
  for (const auto& [name, command] : commands) {
    QAction* action = pm1->findChild<QAction*>(name);
    if (!action) {
      for (QAction* a : pm1->actions())
        if (a->objectName() == name) action = a;
    }
    if (!action) continue;
    QObject::connect(action, &QAction::triggered, tree, [tree, command] { command(tree, MainConnection()); });
  }
}
