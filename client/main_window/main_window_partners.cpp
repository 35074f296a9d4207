// TfrmMain: the entries whose windows other parts of the client provide (the
// management dialogs, lists, browser, stock quotes, common links) and the
// new-item watcher hosted in the status bar.
#include <QApplication>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStatusBar>

#include "client/widgets/eliding_label.h"
#include <QStyle>
#include <QTimer>

#include "client/app/app_context.h"
#include "client/app/client_settings.h"
#include "client/app/cust_log.h"
#include "client/dialogs/keyword_analysis_window.h"
#include "client/main_window/collect_trouble.h"
#include "client/dialogs/subscribed_pages_window.h"
#include "client/dialogs/categories_window.h"
#include "client/dialogs/filter_words_window.h"
#include "client/dialogs/keywords_window.h"
#include "client/dialogs/keyword_tree_menu.h"
#include "client/dialogs/settings_dialog.h"
#include "client/dialogs/engine_states_window.h"
#include "client/dialogs/search_sources_window.h"
#include "client/dialogs/sources_window.h"
#include "client/links/links_panel.h"
#include "client/main_window/main_window.h"
#include "client/newinfo/alert_sound.h"
#include "client/newinfo/alerted_count.h"
#include "client/newinfo/new_item_counter.h"
#include "client/newinfo/new_item_listener.h"
#include "client/newinfo/new_item_watch.h"
#include "client/newinfo/newinfo_popup.h"
#include "client/newinfo/new_items_window.h"
#include "client/app/prompts.h"
#include "client/spreadsheet/list_transfer.h"
#include "client/stock/stock_window.h"
#include "client/stock/trading_program.h"
#include "client/webview/web_view.h"
#include "common/store/lists_notice.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "common/store/store_place.h"
#include "common/util/system.h"

namespace {
// Turns a UTF-8 literal into the QString used for captions and tooltips.
QString G(const char* utf8) { return QString::fromUtf8(utf8); }

// Read fresh from the settings on each call, so every caller sees the alert switch and style as
// they now stand.
AlertSettings Alerts() { return {Settings().newinfo, Settings().newstyle}; }
}  // namespace

void TfrmMain::ConnectPartners() {
  // on connects the action with that objectName to a handler. db looks up the main connection when
  // the action fires, not when it is connected.
  auto on = [this](const char* name, auto fn) { connect(actions[name], &QAction::triggered, this, fn); };
  auto db = [] { return &MainConnection(); };
  // Management windows.
  for (const char* n : {"ToolButton3", "N28"}) on(n, [this, db] { OpenKeywordManager(this, *db()); });
  for (const char* n : {"ToolButton5", "N32"}) on(n, [this, db] { OpenWebSourceManager(this, *db()); });
  for (const char* n : {"ToolButton15", "N122"}) on(n, [this, db] { OpenFilterManager(this, *db()); });
  on("NSearchSources", [this, db] { OpenSearchSourceManager(this, *db()); });
  on("NEngineStates", [this, db] { OpenEngineStates(this, *db()); });
  on("N106", [this, db] { OpenOrderColumnManager(this, *db()); });
  on("N107", [this, db] { OpenOrderPageManager(this, *db()); });
  // The keyword tree is filled again only when the category window reports a change.
  on("N29", [this, db] {
    TfrmCls window(*db(), this);
    window.exec();
    if (window.Changed()) ::FillKeywordTree("");
  });
  for (const char* n : {"ToolButton7", "N23"})
    on(n, [this, db] {
      // The window title with the version changes only on acceptance. The window is refreshed only
      // after acceptance, once ApplySettings and the alert icon have run.
      TfrmSysset dialog(*db(), this);
      dialog.exec();
      if (dialog.Accepted()) {
        dialog.ApplyAccepted();
        setWindowTitle(FromGbk(Settings().softname + "V" + ProgramVersion()));
      }
      // Accepted or not, the window follows the settings as they now stand.
      ApplySettings();
      if (alertIconChanged) alertIconChanged();
      if (dialog.Accepted()) nav_->Refresh();
    });
  on("btn10", [this, db] {
    TfrmKeyAns window(*db(), Settings().days, this);
    window.exec();
  });
  ConnectKeywordTreeMenu(pm1, TreeView1);
  // Lists as spreadsheets.
  const std::pair<const char*, ListKind> exports[] = {
      {"N12", ListKind::Keywords}, {"N44", ListKind::Links}, {"N57", ListKind::Sources}, {"N116", ListKind::Subscriptions},
      {"NExportSearch", ListKind::SearchSources}};
  const std::pair<const char*, ListKind> imports[] = {
      {"N13", ListKind::Keywords}, {"N45", ListKind::Links}, {"N58", ListKind::Sources}, {"N117", ListKind::Subscriptions},
      {"NImportSearch", ListKind::SearchSources}};
  // kind is captured by value for each entry. An import that fails or is cancelled refills
  // nothing. A successful one refills only the tree or panel that shows that list, and the links
  // panel only once it exists.
  for (auto [n, kind] : exports) on(n, [this, db, kind] { ExportList(this, *db(), kind); });
  for (auto [n, kind] : imports)
    on(n, [this, db, kind] {
      if (!ImportList(this, *db(), kind)) return;
      if (kind == ListKind::Keywords) ::FillKeywordTree("");
      if (kind == ListKind::Subscriptions) ::FillSubscriptionTree("");
      if (kind == ListKind::Links && links_) links_->Fill();
    });
  // Stock quotes and the trading program.
  for (const char* n : {"btn4", "N17"}) on(n, [this] { OpenStockWindow(this); });
  // The current page counts as a web page when its kind is kOther. HandleTradingKey gets a
  // callback that opens MyNews through the navigator.
  auto tradingKey = [this](int key) {
    const bool webPage = page_.kind == PageKind::kOther;
    HandleTradingKey(key, Settings(), webPage, [this] { nav_->MyNews(); });
  };
  for (const char* n : {"ToolButton12", "N25"}) on(n, [tradingKey] { tradingKey(Qt::Key_F1); });
  for (const char* n : {"ToolButton14", "N26"}) on(n, [tradingKey] { tradingKey(Qt::Key_F12); });
  // Function keys pressed in the result pane go to the same handler as the F1 and F12 buttons.
  connect(pane_, &WebView::functionKeyPressed, this, tradingKey);

  // Common links: filled by the start-up once the database is open.
  fillLinks = [this] {
    if (!links_) {
      links_ = new LinksPanel(MainConnection(), linksPanel);
      linksPanel->layout()->addWidget(links_);
      connect(links_, &LinksPanel::openSite, this, [this](const QString& address, LinkOpening how) {
        const std::string a = ToGbk(address);
        // A site opened in the main pane is treated as a web page. The history index is reset
        // before the address shows, and the address is then added to history. Other openings go to
        // the chosen browser or the default one.
        if (how == LinkOpening::MainPane) {
          page_.kind = PageKind::kOther;
          nav_->ResetHistoryIndex();
          ShowAddress(a);
          nav_->AddToHistory(a);
        } else if (how == LinkOpening::ChosenBrowser) {
          OpenInChosenBrowser(a);
        } else {
          OpenInDefaultBrowser(a);
        }
      });
    }
    links_->SetOpenStyle(Settings().webopenstyle);
    links_->SetListStyle(Settings().st1 != 0);
    links_->Fill();
  };

  // The alert host is built last, after all the partner actions above are connected.
  BuildAlertHost();
}

// The new-item watcher: the count label Panel6 with its icon Image2 and menu
// pm2 in the status bar, the one-second tick tmr2.
void TfrmMain::BuildAlertHost() {
  statusBar()->setToolTip(G("鼠标右键点击状态栏可以弹出[打开新消息窗口]的菜单"));
  Panel6 = new QWidget;
  Panel6->setObjectName("Panel6");
  Panel6->setCursor(Qt::PointingHandCursor);
  Panel6->setToolTip(G("鼠标右键可弹出菜单哦..."));
  auto* l = new QHBoxLayout(Panel6);
  l->setContentsMargins(2, 0, 2, 0);
  Image2 = new QLabel;
  Image2->setObjectName("Image2");
  Image2->setFixedSize(16, 16);
  countLabel_ = new ElidingLabel;
  countLabel_->setText(FromGbk(CountLabelText(0)));
  countLabel_->setObjectName("Panel6Text");
  l->addWidget(Image2);
  l->addWidget(countLabel_, 1);
  // Panel6 sits inside status panel 2, and status panel 3 carries the caption.
  statusPanels[2]->setLayout(new QHBoxLayout);
  statusPanels[2]->layout()->setContentsMargins(10, 1, 5, 1);
  statusPanels[2]->layout()->addWidget(Panel6);
  statusPanels[3]->setText(G("新消息"));
  statusPanels[3]->setAlignment(Qt::AlignCenter);
  // This window's eventFilter receives Panel6's events.
  Panel6->installEventFilter(this);

  pm2 = new QMenu(this);
  pm2->setObjectName("pm2");
  AddAction(pm2, "N21", G("打开新消息窗口&"));
  pm2->addSeparator();
  AddAction(pm2, "N46", G("关闭提醒功能&"));
  AddAction(pm2, "N47", G("打开提醒功能&"));
  AddAction(pm2, "N48", G("切换为弹窗提醒&"));
  AddAction(pm2, "N49", G("切换为声音提醒&"));
  pm2->addSeparator();
  AddAction(pm2, "N99", G("清除全部新消息&"));
  AddAction(pm2, "N120", G("清除关键词采集新消息"));
  AddAction(pm2, "N119", G("清除订阅新消息&"));
  AddAction(pm2, "N121", G("清除微博新消息&"));
  // The enabling of the four switch entries is worked out again each time the menu opens, from the
  // settings as they now stand.
  connect(pm2, &QMenu::aboutToShow, this, [this] {
    const AlertMenuEnabling e = AlertMenuFor(Alerts());
    actions["N46"]->setEnabled(e.closeAlerts);
    actions["N47"]->setEnabled(e.openAlerts);
    actions["N48"]->setEnabled(e.toPopup);
    actions["N49"]->setEnabled(e.toSound);
  });
  // A right click on the progress bar opens the same pm2 menu at the click point.
  ProgressBar1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ProgressBar1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { pm2->popup(ProgressBar1->mapToGlobal(p)); });

  // This on takes several objectNames, so each pm2 entry and its other named action share one
  // handler.
  auto on = [this](std::initializer_list<const char*> names, auto fn) {
    for (const char* n : names) connect(actions[n], &QAction::triggered, this, fn);
  };
  // change applies the command to a copy of the alert settings, writes both fields back to the
  // settings, and updates the icon.
  auto change = [this](void (*command)(AlertSettings&)) {
    AlertSettings a = Alerts();
    command(a);
    Settings().newinfo = a.alertSwitch;
    Settings().newstyle = a.style;
    alertIconChanged();
  };
  on({"N21", "N74"}, [this] { OpenNewItemsWindow(); });
  on({"N46", "N75"}, [change] { change(&CloseAlerts); });
  on({"N47", "N76"}, [change] { change(&OpenAlerts); });
  on({"N48", "N77"}, [change] { change(&SwitchToPopup); });
  on({"N49", "N78"}, [change] { change(&SwitchToSound); });
  // clear logs a failing command and still starts a recount. Only the full clear sets the counter
  // and the label to 0 at once; a partial clear waits for the recount.
  auto clear = [this](void (*command)(Connection&), bool all) {
    try {
      command(MainConnection());
    } catch (const std::exception& e) {
      LogUnhandled(e.what());
    }
    if (all && counter_) counter_->SetCount(0);
    if (all) ShowCount(0);
    StartCount();
  };
  on({"N99", "N79"}, [clear] { clear(&ClearAllNewItems, true); });
  on({"N120"}, [clear] { clear(&ClearCollectedNewItems, false); });
  on({"N119"}, [clear] { clear(&ClearSubscriptionNewItems, false); });
  on({"N121"}, [clear] { clear(&ClearWeiboNewItems, false); });

  // A voice style gets the volume icon and a window style the title-bar button icon; anything else
  // gets the muted icon. The "icon" property holds a matching name.
  alertIconChanged = [this] {
    const AlertIcon icon = AlertIconFor(Alerts());
    QStyle* s = QApplication::style();
    const QIcon picture = icon == AlertIcon::kVoice ? s->standardIcon(QStyle::SP_MediaVolume)
                          : icon == AlertIcon::kWin ? s->standardIcon(QStyle::SP_TitleBarNormalButton)
                                                    : s->standardIcon(QStyle::SP_MediaVolumeMuted);
    Image2->setPixmap(picture.pixmap(16, 16));
    Image2->setProperty("icon", icon == AlertIcon::kVoice ? "imgvoice" : icon == AlertIcon::kWin ? "imgWin" : "imgnovoice");
  };

  // The one-second tick passes the current time to AlertTick. It starts only when startWatchers
  // runs.
  tmr2 = new QTimer(this);
  tmr2->setObjectName("tmr2");
  tmr2->setInterval(1000);
  connect(tmr2, &QTimer::timeout, this, [this] { AlertTick(Now()); });
  // Each piece is created only on the first call that finds it missing, so repeated calls just
  // start tmr2 again. Counter results are queued to this window, so NoticedCount runs in the
  // window's event loop.
  startWatchers = [this] {
    if (!counter_)
      counter_ = std::make_unique<NewItemCounter>(DatabaseLocation(), [this](int count, bool grew) {
        // The queued call carries the count and grew by value.
        QMetaObject::invokeMethod(this, [this, count, grew] { NoticedCount(count, grew); }, Qt::QueuedConnection);
      });
    // On a team's server another member's edit of the lists reaches these trees at once
    // (a file has one desk: nothing to listen for).
    if (!listsListener_ && HasMainConnection() && MainConnection().Place().SharesNotices())
      listsListener_ = std::make_unique<NewItemListener>(
          DatabaseLocation(),
          [this] { QMetaObject::invokeMethod(this, [this] { ReloadListTrees(); }, Qt::QueuedConnection); },
          kListsChannel);
    if (!collectTrouble_) collectTrouble_ = AddCollectTroubleLabel(statusBar(), MainConnection());
    if (!alerted_) {
      // The items the list showed before the last exit count as closed by the user.
      alerted_ = std::make_unique<AlertedCount>(ProgramFolder());
      // A negative stored value means nothing was kept, and the pop-up state stays as it is.
      if (alerted_->Value() >= 0) popupReturn_.Closed(alerted_->Value());
    }
    tmr2->start();
  };
}

std::vector<NewInfoRow> TfrmMain::NewInfoRows() {
  // The rows use the enabled types without weibo, while StartCount and the tick poll count with
  // EnabledTypesWithWeibo.
  return ReadNewInfoRows(MainConnection(), EnabledTypes(CurrentPageSettings()), Settings().days);
}

void TfrmMain::StartCount() {
  // Without a counter, nothing is counted.
  if (counter_) counter_->Start(EnabledTypesWithWeibo(CurrentPageSettings()), Settings().days);
}

void TfrmMain::ShowCount(int count) {
  countLabel_->setText(FromGbk(CountLabelText(count)));
  // The label is red for any count other than 0.
  countLabel_->setStyleSheet(count != 0 ? "color: red;" : "color: black;");
}

// A count that answered a collector's notification (a team's server): the label
// shows it now, and new items bring up the pop-up list (or refresh an open one) at
// once instead of at the next alert time. The sound keeps the tick's rhythm.
void TfrmMain::NoticedCount(int count, bool grew) {
  ShowCount(count);
  SeenCount(count);
  // When the count did not grow, only the label and the seen count change.
  if (!grew) return;
  auto rows = [this] { return NewInfoRows(); };
  if (TfrmNewinfo* open = TfrmNewinfo::Find()) {
    RefreshNewInfoWindow(open, rows);
  } else if (PopupStyle(Alerts()) && popupReturn_.MayShow(count)) {
    if (TfrmNewinfo* w = ShowNewInfoPopup(Alerts(), this, rows)) WatchNewInfoWindow(w);
  }
}

void TfrmMain::AlertTick(DateTime now) {
  // Asked before the count: a first count that ends in between is not taken for 0.
  const bool counted = counter_ && counter_->Counted();
  const int count = counter_ ? counter_->Count() : 0;
  const TickActions t = OnTick(now, count, Alerts());
  statusPanels[1]->setText(FromGbk(t.clockText));
  statusPanels[1]->setAlignment(Qt::AlignCenter);
  // The counter is polled only on ticks where OnTick asks for a count.
  if (t.startCount && counter_) counter_->Poll(EnabledTypesWithWeibo(CurrentPageSettings()), Settings().days);
  auto rows = [this] { return NewInfoRows(); };
  // Until the first count is in, 0 says nothing about the items read.
  if (counted) SeenCount(count);
  if (t.showPopup && popupReturn_.MayShow(count)) {
    if (TfrmNewinfo* w = ShowNewInfoPopup(Alerts(), this, rows)) WatchNewInfoWindow(w);
  }
  if (t.playSound) PlayAlertSound();
  // The label shows the count read at the start of this tick.
  ShowCount(count);
}

void TfrmMain::OpenNewItemsWindow() {
  int unread = 0;
  try {
    // A failing count is logged and no window opens; a count of 0 gets a message instead of an
    // empty list.
    unread = CountAllUnread(MainConnection(), Settings().days);
  } catch (const std::exception& e) {
    LogUnhandled(e.what());
    return;
  }
  if (unread == 0) {
    ShowMessage("没有新消息!"_gbk);
    return;
  }
  if (TfrmNewinfo* w = OpenNewInfoWindow(this, [this] { return NewInfoRows(); }))
    WatchNewInfoWindow(w);
}

void TfrmMain::SeenCount(int count) {
  // Both the in-session pop-up state and the value kept across starts learn the count.
  popupReturn_.Seen(count);
  if (alerted_) alerted_->Seen(count);
}

void TfrmMain::WatchNewInfoWindow(TfrmNewinfo* window) {
  // The showing is recorded on every call. The stored count changes only once the counter has a
  // first count in.
  popupReturn_.Shown();
  if (alerted_ && counter_ && counter_->Counted()) alerted_->Shown(counter_->Count());
  // The "watched" property makes the signals connect once per window, however often the window is
  // shown.
  if (window->property("watched").toBool()) return;
  window->setProperty("watched", true);
  connect(window, &TfrmNewinfo::closedByUser, this, [this] {
    const bool counted = counter_ && counter_->Counted();
    const int count = counter_ ? counter_->Count() : 0;
    // A window closed before any counter exists passes 0 as the closed count.
    popupReturn_.Closed(count);
    if (alerted_ && counted) alerted_->Shown(count);
  });
  connect(window, &TfrmNewinfo::rowOpened, this, [this, window](const NewInfoRow& opened) {
    // The row is copied because handling it may refill the list that emitted it. QPointer tracks
    // whether the window survives the build and the event processing, and the list is refreshed
    // only if it is still alive.
    const NewInfoRow row = opened;  // the list may be refilled meanwhile
    QPointer<TfrmNewinfo> alive(window);
    const NewInfoPage which = OpenNewInfoRow(row, page_);
    // The paging panel is hidden and the label reset to the first page before the build. The
    // builder follows the page kind OpenNewInfoRow returns.
    navigate->hide();
    Label10->setText(FromGbk(FirstPageLabel()));
    if (which == NewInfoPage::kKeyword)
      Build(PageBuilder::Keyword, row.caption);
    else if (which == NewInfoPage::kSubscription)
      Build(PageBuilder::Subscription, "");
    else
      Build(PageBuilder::WeiboKeyword, row.caption);
    QApplication::processEvents();
    // A minimised main window comes back to normal size, so the opened page can be seen.
    if (isMinimized()) showNormal();
    QApplication::processEvents();
    if (alive) RefreshNewInfoWindow(alive, [this] { return NewInfoRows(); });
  });
}
