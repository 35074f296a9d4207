// TfrmCls ("管理分类栏目"): the categories window.
#include "client/dialogs/categories_window.h"

TfrmCls::TfrmCls(Connection& conn, QWidget* parent) : NameListWindow(conn, CategoryList(), parent) {
  setObjectName("frmCls");
}
