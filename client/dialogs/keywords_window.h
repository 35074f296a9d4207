// Tfrmkeyword ("管理关键词"): the keywords window.
#pragma once
// Tfrmkeyword ("管理关键词"): every keyword in a grid, with search, single-row
// commands, the four batch commands on ticked rows, and the category window.
#include <QDialog>

class Connection;
class QComboBox;
class QLineEdit;
class SelectGrid;

class Tfrmkeyword : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrmkeyword(Connection& conn, QWidget* parent = nullptr);

  bool Changed() const { return changed_; }
  SelectGrid* Grid() const { return grid_; }

  void ReloadGrid();          // the category list's query; errors keep the last content
  void SearchClick();         // 检索
  void AddClick();            // 新增关键词
  void ModifyClick();         // 修改关键词 (and double click)
  void DeleteClick();         // 删除关键词
  void BatchEnabledClick();   // 批改启用状态
  void BatchCategoryClick();  // 批改分类栏目
  void BatchSourceClick();    // 批改采集来源
  void BatchDeleteClick();    // 批量删除
  void CategoriesClick();     // 管理分类栏目
  void ExportClick();
  void ImportClick();
  void OkClick();  // 确  定

 private:
  void FillCategories();

  Connection& conn_;
  bool changed_ = false;
  QComboBox* category_;
  QLineEdit* search_;
  QComboBox* state_;
  SelectGrid* grid_;
};

// The opener (toolbar ToolButton3, menu N28): shows the window and, when it changed
// anything, runs the keyword follow-up (tree rebuilt, collector restarted, purge).
void OpenKeywordManager(QWidget* parent, Connection& conn);
