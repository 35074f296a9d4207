/*
 * A NameListWindow over CategoryList(); it only sets the object name.
 */
#include "client/dialogs/cls.h"

TfrmCls::TfrmCls(Connection& conn, QWidget* parent) : NameListWindow(conn, CategoryList(), parent) {
  setObjectName("frmCls");
}
