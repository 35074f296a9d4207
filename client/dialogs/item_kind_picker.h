// TfrmeditNewstype: the item kind picker.
#pragma once
// TfrmeditNewstype: picks an item kind ("新闻", "论坛"); re-captioned by callers for groups.
#include "client/widgets/list_picker.h"

class TfrmeditNewstype : public ListPicker {
  Q_OBJECT
 public:
  explicit TfrmeditNewstype(QWidget* parent = nullptr);
};
