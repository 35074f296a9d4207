#pragma once
// The commands of the keyword tree's context menu pm1 (N1 "新增关键词&", N59
// "修改关键词&", N2 "删除关键词&", N3 "新增分类&", N5 "修改分类&", N4 "删除分类&").
// The tree is TreeView1: top-level items are categories, their children keywords;
// column 0 holds the name and Qt::UserRole of column 0 the id (clsid or keystrings.id).
#include <string>

class Connection;
class QMenu;
class QTreeWidget;

void AddKeywordFromTree(QTreeWidget* tree, Connection& conn);
void ModifyKeywordFromTree(QTreeWidget* tree, Connection& conn);
void DeleteKeywordFromTree(QTreeWidget* tree, Connection& conn);
void AddCategoryFromTree(QTreeWidget* tree, Connection& conn);
void ModifyCategoryFromTree(QTreeWidget* tree, Connection& conn);
void DeleteCategoryFromTree(QTreeWidget* tree, Connection& conn);

// Connects the six actions of `pm1` (found by objectName) to the commands above,
// on the main connection.
void ConnectKeywordTreeMenu(QMenu* pm1, QTreeWidget* tree);
