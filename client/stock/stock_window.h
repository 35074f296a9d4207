// TfrmStock "股市行情": the stock quotes window.
#pragma once
// TfrmStock "股市行情": quote sites in tabs, each an embedded web view, with
// a timer that rotates through the tabs.
#include <QDialog>
#include <string>

class Connection;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QTabWidget;
class QTimer;
class QWidget;
class WebView;

class TfrmStock : public QDialog {
  Q_OBJECT
 public:
  TfrmStock(Connection* db, QWidget* owner = nullptr);

  // The current site name and address (GBK); the open tabs are not reloaded.
  void SetSite(const std::string& name, const std::string& address);

  void NewTab();          // a tab for the current site, at the active tab's place
  void AddWindow();       // BitBtn3 "新增窗口": the site chosen in ComboBox1
  void CloseTab();        // BitBtn4 "关闭窗口": never the last tab
  void SiteChosen();      // ComboBox1 changed: the current tab shows the chosen site
  void SetRotation(bool on);   // CheckBox1 "定时轮换;时间"
  void Rotate();          // one firing of Timer1: the next tab, after the last the first
  void RefreshTab();      // BitBtn1 "刷新"

  QTabWidget* Tabs() const { return tabs_; }
  QTimer* Timer() const { return timer_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  WebView* CurrentView() const;
  Connection* db_;
  std::string siteName_, address_;
  QComboBox* sites_;
  QCheckBox* rotate_;
  QSpinBox* seconds_;
  QTabWidget* tabs_;
  QWidget* cover_;
  QTimer* timer_;
  bool shown_ = false;
};

// btn4 / N17 "股市行情": opens the quote window for the chosen site (stockweb),
// or gives the open one the site without reloading it.
void OpenStockWindow(QWidget* owner);
// The open quote window, or nullptr.
TfrmStock* OpenStockWindowInstance();
