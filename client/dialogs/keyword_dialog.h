// TfrmAddKey: the dialog that adds or modifies one keyword.
#pragma once
// TfrmAddKey: adds a keyword to a category, or modifies one ("修改关键词").
#include <QDialog>
#include <functional>
#include <string>

class Connection;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmAddKey : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAddKey(Connection& conn, QWidget* parent = nullptr);

  // Clears the keyword, fills the categories and selects `category` (else the first), ticks "enabled".
  void Prepare(const std::string& category);
  // Modify mode for row `id`: caption "修改关键词", no "连续录入".
  void SetModify(int id, const std::string& keyword, const std::string& source, bool enabled);
  // The tree's add: category and enabled state cannot be changed.
  void LockCategoryAndState();
  // Called after a save that keeps the dialog open for the next keyword (the management grid reloads).
  void SetOnContinue(std::function<void()> onContinue) { onContinue_ = std::move(onContinue); }

  bool Saved() const { return saved_; }

 private:
  void Save();
  void PickSources();

  Connection& conn_;
  int id_ = -1;
  bool saved_ = false;
  std::function<void()> onContinue_;
  QLineEdit* edit_;
  QComboBox* category_;
  QPlainTextEdit* memo_;
  QCheckBox* enabled_;
  QCheckBox* continuous_;
};
