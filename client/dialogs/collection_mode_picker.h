// TfrmEditCJFS: the collection depth picker.
#pragma once
// TfrmEditCJFS: picks a collection depth ("深度采集", "快速采集", "极速采集"; "快速采集" selected).
#include "client/widgets/list_picker.h"

class TfrmEditCJFS : public ListPicker {
  Q_OBJECT
 public:
  explicit TfrmEditCJFS(QWidget* parent = nullptr);
};
