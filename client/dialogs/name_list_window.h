#pragma once
// The window of one small named list (categories, subscription columns, source
// groups): a grid of the names with "新增", "删除", "修改", "确定" (also Escape) and,
// for ordered lists, the two arrow buttons "向上调整" and "向下调整". Every change
// is written at once; the changed flag tells the caller to rebuild what shows the list.
#include <QDialog>

#include "client/list_rules/name_list.h"

class Connection;
class SelectGrid;

class NameListWindow : public QDialog {
  Q_OBJECT
 public:
  NameListWindow(Connection& conn, const NameListKind& kind, QWidget* parent = nullptr);

  bool Changed() const { return changed_; }
  SelectGrid* Grid() const { return grid_; }

  void AddClick();
  void RenameClick();
  void DeleteClick();
  void MoveClick(int step);  // -1 up, +1 down

 private:
  void Reload();

  Connection& conn_;
  const NameListKind& kind_;
  SelectGrid* grid_;
  bool changed_ = false;
};
