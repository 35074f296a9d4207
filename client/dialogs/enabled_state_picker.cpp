// TfrmeditQYZT: the enabled-state picker.
#include "client/dialogs/enabled_state_picker.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "client/widgets/form_parts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"

TfrmeditQYZT::TfrmeditQYZT(QWidget* parent) : QDialog(parent) {
  setObjectName("frmeditQYZT");
  setWindowTitle(FromGbk("批量修改关键词启用状态"_gbk));
  check_ = new QCheckBox(FromGbk("是否启用："_gbk), this);
  check_->setObjectName("CheckBox1");
  // Starts checked, so accepting without touching it means enabled.
  check_->setChecked(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(check_);
  layout->addLayout(OkCancelRow(this, "确     定"_gbk, "取　消"_gbk));
}

bool TfrmeditQYZT::Enabled() const { return check_->isChecked(); }

// `enabled` is written only when the picker is accepted; on cancel it keeps its old value and
// false is returned.
bool PickEnabledState(QWidget* parent, bool& enabled, const std::string& caption) {
  TfrmeditQYZT picker(parent);
  if (!caption.empty()) picker.setWindowTitle(FromGbk(caption));
  if (picker.exec() != QDialog::Accepted) return false;
  enabled = picker.Enabled();
  return true;
}
