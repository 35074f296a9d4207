// TfrmeditNewstype: the item kind picker.
#include "client/dialogs/item_kind_picker.h"

#include "common/core/gbk.h"

TfrmeditNewstype::TfrmeditNewstype(QWidget* parent)
    : ListPicker("批量修改分类栏目"_gbk, "分类栏目:"_gbk, {"新闻"_gbk, "论坛"_gbk}, 0, parent) {
  setObjectName("frmeditNewstype");
}
