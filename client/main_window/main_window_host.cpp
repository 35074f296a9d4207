// TfrmMain: showing the pages Navigator chooses, the hooks other windows call,
// the search panel's buttons, the watchdog, the exit and the tray.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWebEnginePage>

#include "client/app/app_context.h"
#include "client/browser/browser_opener.h"
#include "client/app/client_settings.h"
#include "client/app/collector_control.h"
#include "client/app/cust_log.h"
#include "client/app/disk_full_notice.h"
#include "client/main_window/main_window.h"
#include "client/maintenance/clear_data.h"
#include "client/maintenance/copy_data.h"
#include "client/app/prompts.h"
#include "client/main_window/search_panel.h"
#include "client/newinfo/new_items_window.h"
#include "client/newinfo/newinfo_popup.h"
#include "client/pages/newest_item.h"
#include "client/startup/window_layout.h"
#include "client/webview/engine_profile.h"
#include "client/webview/web_view.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/processes.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "common/store/file_health.h"

// Copies the source switches and display options from the global settings into the value every
// page builder takes. The view width is taken from the result pane only once the pane exists;
// before that it keeps PageSettings' default.
PageSettings TfrmMain::CurrentPageSettings() const {
  const ClientSettings& s = Settings();
  PageSettings p;
  p.clshomenum = s.clshomenum;
  p.clsnum = s.clsnum;
  p.days = s.days;
  p.classByKey = s.bClassbyKey;
  p.forumStyle = s.bbbsStyle;
  p.news = s.news;
  p.blog = s.blog;
  p.bbs = s.bbs;
  p.tieba = s.tieba;
  p.weibo = s.weibo;
  p.weixin = s.bweixing;
  p.showStock = s.showstock;
  p.useProxy = s.bprox;
  p.productName = s.softname;
  if (pane_) p.viewWidth = pane_->width();
  return p;
}

// Nothing is built or shown without a main connection. The chosen builder fills a PageResult, and
// its panel and label requests are applied even when no page was written. A written page is then
// navigated to, stored as a snapshot, recorded as the newest shown item, and counted again.
void TfrmMain::Build(PageBuilder builder, const std::string& name) {
  if (!HasMainConnection()) return;
  PageResult result;
  // An exception from any builder becomes an unwritten result carrying its message. The panel and
  // label steps below still run, and the pane keeps the page it had.
  try {
    Connection& db = MainConnection();
    const PageSettings settings = CurrentPageSettings();
    switch (builder) {
      case PageBuilder::Overview: result = BuildOverviewPage(db, page_, settings); break;
      case PageBuilder::WeiboOverview: result = BuildWeiboOverviewPage(db, page_, settings); break;
      case PageBuilder::Category: result = BuildCategoryPage(db, page_, settings, name); break;
      case PageBuilder::WeiboCategory: result = BuildWeiboCategoryPage(db, page_, settings, name); break;
      case PageBuilder::Keyword: result = BuildKeywordPage(db, page_, settings, name); break;
      case PageBuilder::WeiboKeyword: result = BuildWeiboKeywordPage(db, page_, settings, name); break;
      case PageBuilder::Subscription: result = BuildSubscriptionPage(db, page_, settings); break;
    }
  } catch (const std::exception& e) {
    result.written = false;
    result.error = e.what();
  }
  // The switch panel always shows here, but the search panel itself follows the check box, so a
  // user who switched it off keeps it hidden.
  if (result.showSearchSwitch) {
    Panel8->show();
    Panel7->setVisible(chk1->isChecked());
  }
  if (result.hidePaging) navigate->hide();
  if (result.setLabel) Label10->setText(FromGbk(result.label));
  // An unwritten result stops here, so no navigation, snapshot or recount follows. The error is
  // logged only when there is a message, and a message classified as a full disk also tells the
  // user.
  if (!result.written) {
    if (!result.error.empty()) LogUnhandled(result.error);
    if (FaultOfMessage(result.error) == FileFault::DiskFull) SayDiskFull("页面"_gbk);
    return;
  }
  pane_->Navigate(QString::fromStdString(GbkToUtf8(result.address)));
  // Pending events, including the pane's navigation request, are processed before the snapshot is
  // stored.
  QApplication::processEvents();
  TakeSnapshot(result.html);
  // The page marked its items seen: the status bar and the pop-up list count
  // again, so all three agree.
  shownNewest_ = NewestItemOf(MainConnection(), page_);
  StartCount();
  // The pop-up list is refreshed on a zero-delay timer, after this build returns, and only when
  // such a list is open.
  QTimer::singleShot(0, this, [this] {
    if (TfrmNewinfo* list = TfrmNewinfo::Find()) RefreshNewInfoWindow(list, [this] { return NewInfoRows(); });
  });
}

// The tick does nothing while there is no connection, the window is busy, a modal dialog is open,
// or any override cursor is set. Example: the page was built with newest item 120, and the reader
// is on page 1 at the top. A database newest of 125 rebuilds the page; 120, or a negative value on
// either side, leaves it alone.
void TfrmMain::AutoRefreshTick() {
  if (!HasMainConnection() || busy_ || QApplication::activeModalWidget() || QApplication::overrideCursor()) return;
  if (page_.page != 1 || pane_->page()->scrollPosition().y() > 0) return;  // the user reads further down
  const std::int64_t newest = NewestItemOf(MainConnection(), page_);
  if (newest < 0 || shownNewest_ < 0 || newest <= shownNewest_) return;
  nav_->Refresh();
}

// The history index is reset on every build, even when the keeper stores nothing. When the keeper
// drops its oldest snapshot, the first history node goes too, so the tree matches the kept files.
// Each node's UserRole holds the snapshot number that HistoryNodeDoubleClicked reads back.
void TfrmMain::TakeSnapshot(const std::string& html) {
  const Snapshot shot = snapshots_.TakeSnapshot(html, page_);
  nav_->ResetHistoryIndex();
  if (!shot.saved) return;
  nav_->AddToHistory(shot.path);
  if (shot.dropOldest && TreeView3->topLevelItemCount() > 0) delete TreeView3->takeTopLevelItem(0);
  auto* item = new QTreeWidgetItem(TreeView3, {FromGbk(shot.node.label)});
  item->setData(0, Qt::UserRole, shot.node.number);
}

// A null item does nothing. The current time is appended as a query, so every request for the same
// snapshot carries a different address.
void TfrmMain::HistoryNodeDoubleClicked(QTreeWidgetItem* item) {
  if (!item) return;
  const std::string path = snapshots_.PathOf(item->data(0, Qt::UserRole).toInt());
  nav_->ShowSnapshot(path + "?" + FormatDateTime(Now()));
}

void TfrmMain::ReloadPane() { pane_->LoadAgain(); }

void TfrmMain::ShowAddress(const std::string& address) {
  pane_->Navigate(QString::fromStdString(GbkToUtf8(address)));
}

void TfrmMain::SetPagingLabel(const std::string& text) { Label10->setText(FromGbk(text)); }

// The floating panel is placed before it shows and raised after, so it sits above the result pane.
void TfrmMain::SetPagingVisible(bool visible) {
  if (visible) PlaceFloatingPanels();
  navigate->setVisible(visible);
  if (visible) navigate->raise();
}

void TfrmMain::SelectTab(int index) { pgc1->setCurrentIndex(index); }

// findText gives -1 for a kind the box does not list, and that clears the box's selection.
void TfrmMain::KindBoxChanged() {
  const int index = ComboBox3->findText(FromGbk(page_.kindBox));
  ComboBox3->setCurrentIndex(index);
}

// A repeated call with the same state is ignored, so each setOverrideCursor is matched by exactly
// one restore. AutoRefreshTick refuses to run while busy_ is set.
void TfrmMain::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TfrmMain::ShowSearchPanelIfSwitched() {
  Panel8->show();
  Panel7->setVisible(chk1->isChecked());
}

// The leading :: calls the free function of the same name, not this member.
void TfrmMain::OpenInBrowser(const std::string& address) { ::OpenInBrowser(FromGbk(address)); }

void TfrmMain::OpenInDefaultBrowser(const std::string& address) {
  QDesktopServices::openUrl(QUrl(FromGbk(address)));
}

void TfrmMain::OpenInChosenBrowser(const std::string& address) {
  // With no chosen browser path in the settings, nothing opens.
  if (!Settings().explorer.empty()) StartDetached(GbkToUtf8(Settings().explorer), {GbkToUtf8(address)});
}

// Maps a window name to the objectName of its menu action and triggers that action, so the window
// opens through the same handler as the menu. Unknown names, and actions that are not found, do
// nothing.
void TfrmMain::OpenManagementWindow(const std::string& name) {
  static const std::pair<const char*, const char*> kWindows[] = {
      {"categories", "N29"}, {"keywords", "N28"}, {"sources", "N32"}, {"subscriptions", "N107"}};
  for (const auto& [window, action] : kWindows)
    if (name == window) {
      if (QAction* a = Action(action)) a->trigger();
      return;
    }
}

// Hooks.
void TfrmMain::RebuildCurrentPage() { nav_->Refresh(); }
void TfrmMain::OpenLink(const std::string& url) { nav_->OpenLink(url); }
void TfrmMain::AddToHistory(const std::string& address) { nav_->AddToHistory(address); }
void TfrmMain::ShowInResultPane(const std::string& address) { ShowAddress(address); }
// Only the watchdog stops; the alert tick tmr2 keeps running.
void TfrmMain::StopWatchdog() { tmr1->stop(); }

// The search panel.
void TfrmMain::RunSearch() {
  // The run button stays disabled until nav_->Search returns.
  BitBtn1->setEnabled(false);
  SearchPanelInput in;
  const class QDate start = DateTimePicker1->date();
  const class QDate end = DateTimePicker2->date();
  in.startDate = DateTime::FromParts(start.year(), start.month(), start.day());
  in.endDate = DateTime::FromParts(end.year(), end.month(), end.day());
  in.titleChoice = ToGbk(ComboBox1->currentText());
  in.sourceChoice = ToGbk(ComboBox2->currentText());
  in.keyword = ToGbk(Edit3->text());
  in.source = ToGbk(Edit2->text());
  in.titleWords = ToGbk(Edit1->text());
  // With no kind selected, the kind is empty. The kind is also kept in page_, where KindBoxChanged
  // reads it to set the box again.
  in.kindBox = ComboBox3->currentIndex() < 0 ? std::string() : ToGbk(ComboBox3->currentText());
  in.weibo = page_.weibo;
  page_.kindBox = in.kindBox;
  const std::string filter = ComposeSearchFilter(in);
  // The three edits are set from the input as it stands after the filter is composed.
  Edit3->setText(FromGbk(in.keyword));
  Edit2->setText(FromGbk(in.source));
  Edit1->setText(FromGbk(in.titleWords));
  nav_->Search(filter);
  BitBtn1->setEnabled(true);
}

void TfrmMain::CancelSearch() {
  BitBtn2->setEnabled(false);
  nav_->CancelSearch();
  BitBtn2->setEnabled(true);
}

// The watchdog tmr1.
void TfrmMain::WatchdogTick() {
  // Any exception from the check or the restart is swallowed, so the next tick tries again. The
  // collector is restarted only when it looks stuck.
  try {
    if (CollectorLooksStuck(MainConnection(), Now())) {
      CustLog("发现采集程序长时间未工作，重启采集程序:"_gbk);
      StartCollector();
    }
  } catch (const std::exception&) {
  }
}

// The exit.
void TfrmMain::SaveLayout() {
  WindowBox box;
  box.maximised = isMaximized();
  box.minimised = isMinimized();
  // The position of the frame and the size inside it, as the start-up places
  // the window again (PlaceWindow).
  box.left = x();
  box.top = y();
  box.width = width();
  box.height = height();
  // A hidden common-links panel keeps the height it was last given.
  box.linksHeight = linksPanel->isVisibleTo(this) ? linksPanel->height() : Settings().p5height;
  box.leftWidth = leftSplitter->width();
  // Each statement runs on its own: one that fails is skipped and the others still run.
  for (const std::string& sql : WindowLayoutStatements(box)) {
    try {
      MainConnection().Execute(sql);
    } catch (const std::exception&) {
    }
  }
}

void TfrmMain::ExitSystem() {
  // The zoom is written before the question, so it is saved even when the user cancels.
  WriteZoomSetting(std::to_string(pane_->Zoom()));
  if (!AskOkCancel("     您确定要退出"_gbk + Settings().softname + "么?     "_gbk, "退出系统确认"_gbk)) return;
  // exiting_ is set first so the close that follows is accepted. The window is hidden and events
  // are processed before the collector stops, so it disappears at once. Without endProcess the
  // process keeps running.
  exiting_ = true;
  SaveLayout();
  hide();
  QApplication::processEvents();
  StopCollector();
  if (endProcess) endProcess();
}

// Every close request goes through the exit question. It is accepted only once ExitSystem has set
// exiting_; a cancelled question leaves the window open.
void TfrmMain::closeEvent(QCloseEvent* event) {
  if (exiting_) {
    event->accept();
    return;
  }
  event->ignore();
  ExitSystem();
}

// The tray.
// Minimising hides the window behind the tray icon only where a tray shows
// that icon; without one the window stays on the task bar, so it can never be
// lost.
void TfrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // A minimised client lets go of what the web engine keeps only for speed.
  if (event->type() == QEvent::WindowStateChange && isMinimized()) ReleaseEngineCaches();
  if (event->type() == QEvent::WindowStateChange && isMinimized() && Settings().bicon &&
      QSystemTrayIcon::isSystemTrayAvailable())
    MinimiseToTray();
}

void TfrmMain::MinimiseToTray() {
  tray->setToolTip(windowTitle());
  tray->show();
  // The hide is deferred to a zero-delay timer, so it runs after this state-change event has been
  // handled.
  QTimer::singleShot(0, this, &QWidget::hide);
}

void TfrmMain::RestoreFromTray() {
  // restoringFromTray_ keeps showEvent from applying the start zoom during this show. Only the
  // minimised flag is cleared, so a maximised window comes back maximised.
  restoringFromTray_ = true;
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  restoringFromTray_ = false;
  tray->hide();
}

void TfrmMain::BringToFront() {
  // A hidden or minimised window goes through the full restore; a visible one is only raised and
  // activated.
  if (!isVisible() || isMinimized()) {
    RestoreFromTray();
    return;
  }
  raise();
  activateWindow();
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The start zoom is applied at most once: at the first show that is not a restore from the tray.
  if (!restoringFromTray_ && !zoomApplied_) ApplyStartZoom();
}

void TfrmMain::ApplyStartZoom() {
  // The flag is set before parsing. A zoom setting that stoi cannot read still counts as applied
  // and leaves the pane's zoom unchanged.
  zoomApplied_ = true;
  try {
    pane_->SetZoom(std::stoi(Settings().zoom));
  } catch (const std::exception&) {
  }
}

// Maintenance.
void TfrmMain::ShowClearData() { ShowClearDataDialog(this); }

void TfrmMain::ShowCopyData() {
  // A successful copy ends the client. exiting_ is set first so a close at that point is accepted
  // without the exit question.
  if (!ShowCopyDataDialog(this)) return;
  exiting_ = true;
  if (endProcess) endProcess();
}
