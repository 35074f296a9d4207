#pragma once
// The small pick dialog of the batch commands: one label, one drop-down list and
// "确     定" / "取　消". Callers may change caption, label and entries before showing it,
// and read the chosen text or position only when exec() returned Accepted.
#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLabel;

class ListPicker : public QDialog {
  Q_OBJECT
 public:
  ListPicker(const std::string& caption, const std::string& label, const std::vector<std::string>& items, int selected,
             QWidget* parent = nullptr);

  void SetCaption(const std::string& caption);
  void SetLabel(const std::string& label);
  void SetItems(const std::vector<std::string>& items, int selected = 0);
  // Removes one entry (the subscription window drops "深度采集").
  void RemoveItem(int index);
  void Select(int index);

  std::string Text() const;
  int Index() const;
  QComboBox* List() const { return list_; }

 private:
  QLabel* label_;
  QComboBox* list_;
};
