#pragma once
// TfrmMain: the client's main window. Three trees on the left (keywords,
// subscriptions, page history), the result pane EmbeddedWB1 with the search
// panel above it and the floating paging and zoom panels, toolbar, main menu,
// status bar and tray icon. The page logic lives in Navigator; the window only
// shows what it decides.
#include <QMainWindow>
#include <QHash>
#include <QList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/main_window/navigation.h"
#include "client/newinfo/new_item_watch.h"
#include "client/pages/page_state.h"
#include "client/pages/snapshot.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QSplitter;
class QStatusBar;
class StatusPanels;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class WebView;
class LinksPanel;
class AlertedCount;
class NewItemCounter;
class NewItemListener;
class TfrmNewinfo;
struct NewInfoRow;
struct DateTime;

class TfrmMain : public QMainWindow, public NavigationHost {
  Q_OBJECT
 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // The start-up routine (runs once, before the window shows). False when the
  // application was asked to end (missing files, recovered database).
  bool InitializeClient();
  bool QuitRequested() const { return quitRequested_; }
  // Shows the window as the start-up placed it (maximised or at the saved box).
  void ShowPlaced();
  // The show-time zoom step and the timers of the start-up.
  void StartTimers();
  void ApplyStartZoom();

  // Hooks other windows call.
  void FillKeywordTree(const std::string& expandCategory);
  // Fills the keyword and subscription trees again from the lists as they now stand
  // (another member's edit), keeping in each the open nodes, the chosen node where they
  // still exist, and the scroll position.
  void ReloadListTrees();
  void ReloadTree(QTreeWidget* tree, const std::function<void()>& fill);
  // Whether the notices of other members' edits of the lists are being received now.
  bool ListeningForLists() const;
  void FillSubscriptionTree(const std::string& expandColumn);
  void RebuildCurrentPage();
  void OpenLink(const std::string& url);
  void AddToHistory(const std::string& address);
  void ShowInResultPane(const std::string& address);
  void StopWatchdog();
  // Applies the settings to the window after the settings dialog changed them.
  void ApplySettings();
  // Shows the window (from the tray or minimised) and brings it to the front:
  // a second start of the client asks for this.
  void BringToFront();

  PageState& Page() { return page_; }
  Navigator& Nav() { return *nav_; }
  WebView* ResultPane() const { return pane_; }
  PageSettings CurrentPageSettings() const;
  QAction* Action(const QString& objectName) const;

  // Tree double clicks (public for tests).
  void HistoryNodeDoubleClicked(QTreeWidgetItem* item);
  void KeywordTreeDoubleClicked(QTreeWidgetItem* item);
  void SubscriptionTreeDoubleClicked(QTreeWidgetItem* item);
  // The search panel's buttons (public for tests).
  void RunSearch();
  void CancelSearch();
  // The background new-item count (created with the timers), or nullptr.
  NewItemCounter* Counter() const { return counter_.get(); }
  // One tick of tmr2 at `now` (public for tests).
  void AlertTick(DateTime now);
  // The watchdog tmr1 tick (public for tests).
  void WatchdogTick();
  // Every 30 seconds: the shown page is built again when new items arrived for
  // it, unless the user reads further down (a later page, or scrolled).
  // Public for tests.
  void AutoRefreshTick();
  // The exit question and exit; `endProcess` ends the process after the
  // layout is saved and the collector is stopped (tests replace it).
  void ExitSystem();
  std::function<void()> endProcess;

  // Partners hook in here: filling the common-links list (start-up step),
  // the alert-state icon, and the new-item timers started with tmr1.
  std::function<void()> fillLinks;
  std::function<void()> alertIconChanged;
  std::function<void()> startWatchers;

  // NavigationHost
  void Build(PageBuilder builder, const std::string& name) override;
  void ReloadPane() override;
  void ShowAddress(const std::string& address) override;
  void SetPagingLabel(const std::string& text) override;
  void SetPagingVisible(bool visible) override;
  void SelectTab(int index) override;
  void KindBoxChanged() override;
  void SetBusy(bool busy) override;
  void ShowSearchPanelIfSwitched() override;
  void OpenInBrowser(const std::string& address) override;
  void OpenInDefaultBrowser(const std::string& address) override;
  void OpenInChosenBrowser(const std::string& address) override;
  void OpenManagementWindow(const std::string& name) override;

  // Main-menu entries whose windows belong to other parts of the client: each
  // action exists with its objectName and caption; the owner connects
  // triggered() (see ConnectPartners in main_menu.cpp).
  QHash<QString, QAction*> actions;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class ClientStartup;
  // main_window.cpp
  void BuildLayout();
  QWidget* BuildSearchPanel();
  QWidget* BuildPagingPanel(QWidget* parent);
  QWidget* BuildZoomPanel(QWidget* parent);
  void PlaceFloatingPanels();
  void LayoutSearchPanel(int limit);
  void UpdateStatusPanels();
  // main_menu.cpp
  void BuildMenus();
  QAction* AddAction(QMenu* menu, const char* name, const QString& caption);
  void ConnectCommands();
  void ConnectPartners();
  // main_window_partners.cpp: the new-item watcher
  void BuildAlertHost();
  void StartCount();
  void ShowCount(int count);
  void NoticedCount(int count, bool grew);
  // A count taken: lowers what the pop-up list counts as already shown.
  void SeenCount(int count);
  void OpenNewItemsWindow();
  void WatchNewInfoWindow(TfrmNewinfo* window);
  std::vector<NewInfoRow> NewInfoRows();
  void PreparePaneMenu();
  void PrepareTreeMenu();
  void OpenHelpFile();
  void ShowZoomPanel();
  void SetToolbarShown(bool shown);
  void ExpandAll(QTreeWidget* tree, bool expand);
  // main_window_trees.cpp
  void UpdateNodePictures(QTreeWidget* tree);
  void ConnectTrees();
  void TakeSnapshot(const std::string& html);
  // maintenance, clear data, import
  void ShowClearData();
  void ShowCopyData();
  // tray
  void MinimiseToTray();
  void RestoreFromTray();
  void SaveLayout();

 public:
  // Widgets tests and partners reach by objectName as well.
  QToolBar* toolbar = nullptr;
  QTabWidget* pgc1 = nullptr;
  QTreeWidget* TreeView1 = nullptr;
  QTreeWidget* TreeView2 = nullptr;
  QTreeWidget* TreeView3 = nullptr;
  WebView* pane_ = nullptr;
  QWidget* Panel7 = nullptr;     // search panel
  QWidget* Panel8 = nullptr;     // search switch
  QCheckBox* chk1 = nullptr;
  QDateEdit* DateTimePicker1 = nullptr;
  QDateEdit* DateTimePicker2 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QComboBox* ComboBox3 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QFrame* navigate = nullptr;
  QLabel* Label10 = nullptr;
  QFrame* Panel13 = nullptr;
  QSpinBox* SpinEdit1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QLabel* statusPanels[4] = {};
  StatusPanels* statusStrip_ = nullptr;
  QWidget* linksPanel = nullptr;  // the common-links panel
  QSplitter* leftSplitter = nullptr;
  QSplitter* mainSplitter = nullptr;
  QMenu* pMenu = nullptr;
  QMenu* pm1 = nullptr;
  QMenu* pm4 = nullptr;
  QMenu* trayMenu = nullptr;
  QSystemTrayIcon* tray = nullptr;
  QTimer* tmr1 = nullptr;
  QTimer* tmr2 = nullptr;
  QWidget* Panel6 = nullptr;
  QLabel* Image2 = nullptr;
  QMenu* pm2 = nullptr;

 private:
  PageState page_;
  std::unique_ptr<Navigator> nav_;
  std::string hoveredLink_;
  std::string contextLink_;
  bool treeGate_ = false;
  bool treeReloadWaiting_ = false;  // a reload of the trees waits for a dialog to close
  bool busy_ = false;
  bool quitRequested_ = false;
  bool exiting_ = false;
  int startZoom_ = 100;
  QList<QWidget*> searchRow1_, searchRow2_;
  SnapshotKeeper snapshots_;
  LinksPanel* links_ = nullptr;
  QLabel* countLabel_ = nullptr;
  QLabel* collectTrouble_ = nullptr;  // "采集受阻: N 个网站无法访问" (collect_trouble.h)
  std::unique_ptr<NewItemCounter> counter_;
  std::unique_ptr<NewItemListener> listsListener_;  // other members' edits of the lists
  PopupReturn popupReturn_;
  std::unique_ptr<AlertedCount> alerted_;  // what the pop-up list already showed, across starts
  bool restoringFromTray_ = false;
  bool zoomApplied_ = false;
  bool placeMaximised_ = true;
  std::int64_t shownNewest_ = -1;  // the newest item of the shown page when it was built
  QTimer* autoRefresh_ = nullptr;
};
