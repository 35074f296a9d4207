// Tfrmkeyword ("管理关键词"): the keywords window.
#pragma once
// Tfrmkeyword ("管理关键词"): every keyword in a grid, with search, single-row
// commands, the four batch commands on ticked rows, and the category window.
#include "client/dialogs/grid_list_window.h"

class QComboBox;
class QLineEdit;

class Tfrmkeyword : public GridListWindow {
  Q_OBJECT
 public:
  explicit Tfrmkeyword(Connection& conn, QWidget* parent = nullptr);

  void ReloadGrid();          // the category list's query; errors keep the last content
  void SearchClick();         // 检索
  void AddClick() override;   // 新增关键词
  void EditClick() override;  // 修改关键词 (and double click)
  void BatchCategoryClick();  // 批改分类栏目
  void BatchSourceClick();    // 批改采集来源
  void BatchDeleteClick();    // 批量删除
  void CategoriesClick();     // 管理分类栏目

 private:
  void FillCategories();
  void ReloadAfterImport() override { ReloadGrid(); }
  // A deleted keyword's items go with it.
  void AfterDelete() override;

  QComboBox* category_;
  QLineEdit* search_;
  QComboBox* state_;
};

// The opener (toolbar ToolButton3, menu N28): shows the window and, when it changed
// anything, runs the keyword follow-up (tree rebuilt, collector restarted, purge).
void OpenKeywordManager(QWidget* parent, Connection& conn);
