// Tfrmgroup ("管理信息源网站分组"): the source groups window.
#pragma once
// Tfrmgroup ("管理信息源网站分组").
#include "client/dialogs/name_list_window.h"

class Tfrmgroup : public NameListWindow {
  Q_OBJECT
 public:
  explicit Tfrmgroup(Connection& conn, QWidget* parent = nullptr);
};
