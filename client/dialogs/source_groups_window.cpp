// Tfrmgroup ("管理信息源网站分组"): the source groups window.
#include "client/dialogs/source_groups_window.h"

Tfrmgroup::Tfrmgroup(Connection& conn, QWidget* parent) : NameListWindow(conn, GroupList(), parent) {
  setObjectName("frmgroup");
}
