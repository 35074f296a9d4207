/*
 * A NameListWindow over ColumnList(); it only sets the object name.
 */
#include "client/dialogs/Ordercls.h"

TfrmOrderCls::TfrmOrderCls(Connection& conn, QWidget* parent) : NameListWindow(conn, ColumnList(), parent) {
  setObjectName("frmOrderCls");
}
