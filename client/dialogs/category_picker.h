// TfrmeditCLS: the category picker.
#pragma once
// TfrmeditCLS: the category picker of the keyword window's "批改分类栏目".
#include "client/widgets/list_picker.h"

class Connection;

class TfrmeditCLS : public ListPicker {
  Q_OBJECT
 public:
  explicit TfrmeditCLS(QWidget* parent = nullptr);
  // Clears the list and refills it with every category ("order by clsid"), the first selected.
  void FillCategories(Connection& conn);
};
