#pragma once
// The collector's only window: a small borderless always-on-top monitor kept off
// the screen, with one log pane per line, the monitor switch and a tray icon to
// pause and resume collection. It drives the start timer, the heartbeat while
// paused and the memory trim; the lines themselves never touch it.
#include <QWidget>
#include <memory>
#include <vector>

#include "collector/admission/collector_settings.h"

class Connection;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QSystemTrayIcon;
class QTimer;
class StoreWatch;
class QAction;

class TfrmDataServer_news : public QWidget {
  Q_OBJECT

 public:
  // Takes the window's connection (user-interface thread only).
  TfrmDataServer_news(const CollectorSettings& settings, std::unique_ptr<Connection> connection,
                      QWidget* parent = nullptr);
  ~TfrmDataServer_news() override;

  // The button "开始监测"/"停止监测".
  void ToggleMonitoring();
  // The tray items.
  void PauseCollection();    // "暂停采集"
  void ResumeCollection();   // "开始采集"
  void ShowMonitor();        // "查看采集进程"
  // The close button: monitoring off, panes cleared, window off-screen again.
  void CloseMonitor();
  // Moves the progress lines of the feed into the panes.
  void DrainFeed();
  // The 30-second timer: the heartbeat while paused.
  void HeartbeatTick();

  QPlainTextEdit* PaneEdit(int index) const { return panes_[index]; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void PlaceOffScreen();
  void UpdateTrayMenu();
  void CycleTrayIcon();

  CollectorSettings settings_;
  std::unique_ptr<Connection> connection_;
  QWidget* titlePanel_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QPushButton* monitorButton_ = nullptr;
  QComboBox* lineChooser_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  std::vector<QPlainTextEdit*> panes_;
  QSystemTrayIcon* tray_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  QAction* pauseItem_ = nullptr;
  QAction* resumeItem_ = nullptr;
  QAction* showItem_ = nullptr;
  QTimer* startTimer_ = nullptr;
  QTimer* heartbeatTimer_ = nullptr;
  QTimer* trimTimer_ = nullptr;
  QTimer* hostTimer_ = nullptr;
  QTimer* feedTimer_ = nullptr;
  QTimer* iconTimer_ = nullptr;
  QTimer* storeTimer_ = nullptr;             // the store watch (store_watch.h)
  QTimer* indexTimer_ = nullptr;             // the items written, into the full-text index
  std::unique_ptr<StoreWatch> storeWatch_;
  int iconFrame_ = 0;
};
