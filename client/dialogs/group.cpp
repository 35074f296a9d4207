#include "client/dialogs/group.h"

Tfrmgroup::Tfrmgroup(Connection& conn, QWidget* parent) : NameListWindow(conn, GroupList(), parent) {
  setObjectName("frmgroup");
}
