// TfrmeditQYZT: the enabled-state picker.
#pragma once
// TfrmeditQYZT: the enabled-state picker of the batch commands (one check box).
#include <QDialog>

class QCheckBox;

class TfrmeditQYZT : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmeditQYZT(QWidget* parent = nullptr);
  bool Enabled() const;
  QCheckBox* CheckBox() const { return check_; }

 private:
  QCheckBox* check_;
};

// Shows the picker with `caption` ("" keeps "批量修改关键词启用状态"); false when cancelled.
bool PickEnabledState(QWidget* parent, bool& enabled, const std::string& caption = "");
