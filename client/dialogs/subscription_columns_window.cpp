// TfrmOrderCls ("订阅栏目管理"): the subscription columns window.
#include "client/dialogs/subscription_columns_window.h"

TfrmOrderCls::TfrmOrderCls(Connection& conn, QWidget* parent) : NameListWindow(conn, ColumnList(), parent) {
  setObjectName("frmOrderCls");
}
