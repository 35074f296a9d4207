// TfrmOrderCls ("订阅栏目管理"): the subscription columns window.
#pragma once
// TfrmOrderCls ("订阅栏目管理").
#include "client/dialogs/name_list_window.h"

class TfrmOrderCls : public NameListWindow {
  Q_OBJECT
 public:
  explicit TfrmOrderCls(Connection& conn, QWidget* parent = nullptr);
};
