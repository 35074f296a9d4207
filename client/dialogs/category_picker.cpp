// TfrmeditCLS: the category picker.
#include "client/dialogs/category_picker.h"

#include "common/core/gbk.h"
#include "common/store/connection.h"

// Starts with no items; FillCategories has to be called to load them.
TfrmeditCLS::TfrmeditCLS(QWidget* parent) : ListPicker("批量修改分类栏目"_gbk, "分类栏目:"_gbk, {}, 0, parent) {
  setObjectName("frmeditCLS");
}

// Names follow clsid order, so list index i is the i-th category by clsid, not its clsid value.
void TfrmeditCLS::FillCategories(Connection& conn) {
  std::vector<std::string> names;
  for (Recordset rs = conn.Open("select clsid,cls from clstab order by clsid"); !rs.Eof(); rs.Next())
    names.push_back(rs["cls"].AsString());
  SetItems(names, 0);
}
