// TfrmCls ("管理分类栏目"): the categories window.
#pragma once
// TfrmCls ("管理分类栏目").
#include "client/dialogs/name_list_window.h"

class TfrmCls : public NameListWindow {
  Q_OBJECT
 public:
  explicit TfrmCls(Connection& conn, QWidget* parent = nullptr);
};
