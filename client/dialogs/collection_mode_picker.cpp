// TfrmEditCJFS: the collection depth picker.
#include "client/dialogs/collection_mode_picker.h"

#include "client/list_rules/source_rules.h"
#include "common/core/gbk.h"

// Offers DepthNames() as the choices, with index 1 selected at the start.
TfrmEditCJFS::TfrmEditCJFS(QWidget* parent)
    : ListPicker("批量修改采集方式"_gbk, "采集方式:"_gbk, DepthNames(), 1, parent) {
  setObjectName("frmEditCJFS");
}
