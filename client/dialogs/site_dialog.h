// Tfrmaddweb: the site dialog of subscriptions and common links.
#pragma once
// Tfrmaddweb: the site dialog (name, address, and optionally a list, a collection
// mode and "启用"). The subscription window shows all rows; the common links use only
// name and address. Callers set the caption, the labels and the lists.
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct SiteEntry;

class Tfrmaddweb : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrmaddweb(QWidget* parent = nullptr);

  // Presets name and address for editing ("编辑常用网站信息" until the caller sets a caption).
  void SetEntry(const std::string& name, const std::string& address);
  void SetCaption(const std::string& caption);
  void SetNameLabel(const std::string& label);
  // Shows the list, mode and "启用" rows (hidden unless asked for).
  void ShowExtraRows();
  // Shows "发现RSS订阅源…" beside the address (subscriptions).
  void ShowFeedFinder();
  void SetListLabel(const std::string& label);
  void SetListItems(const std::vector<std::string>& items, const std::string& select);
  void SetModeItems(const std::vector<std::string>& items, const std::string& select);
  void SetEnabledState(bool enabled);

  // The checked entry; valid after exec() returned Accepted. The address is normalised.
  const std::string& Name() const { return name_; }
  const std::string& Address() const { return address_; }
  std::string ListText() const;
  std::string ModeText() const;
  bool EnabledState() const;

  void OkClick();

 private:
  std::string name_, address_;
  QLabel* nameLabel_;
  QLabel* listLabel_;
  QLabel* modeLabel_;
  QLineEdit* nameEdit_;
  QLineEdit* addressEdit_;
  QComboBox* list_;
  QComboBox* mode_;
  QCheckBox* enabled_;
  QPushButton* feedFinder_;
};

// The site dialog as the common links use it: name and address only; nullopt when cancelled.
std::optional<SiteEntry> PromptSite(QWidget* parent, const std::string& caption, const SiteEntry& preset);
