/*
 * Builds and wires the main window. The constructor creates the navigator, sets endProcess, then
 * runs BuildLayout, BuildMenus, ConnectCommands, ConnectTrees and ConnectPartners in that order,
 * because later steps use widgets and actions made by earlier ones. It then registers the window
 * as the main window. BuildLayout places the tabbed trees and the links panel in a vertical
 * splitter on the left, and the search panel, web pane and two floating panels (paging and zoom)
 * on the right, with a status strip below. Resizes and splitter drags re-lay the search panel and
 * re-place the paging panel, while eventFilter handles the panels' dragging and the clickable
 * labels.
 */
#include "client/main_window/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEnginePage>

#include "client/main_window/status_panels.h"
#include "client/main_window/store_status.h"
#include "client/app/app_context.h"
#include "client/app/client_settings.h"
#include "client/app/collector_control.h"
#include "client/startup/database_probe.h"
#include "client/newinfo/alerted_count.h"
#include "client/newinfo/new_item_counter.h"
#include "client/newinfo/new_item_listener.h"
#include "client/startup/window_layout.h"
#include "client/webview/web_view.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"

namespace {
QString G(const char* utf8) { return QString::fromUtf8(utf8); }

// A custom context-menu policy lets ConnectCommands' customContextMenuRequested handlers run.
// Double-click does not expand nodes, which leaves it free for other handling.
QTreeWidget* MakeTree(QWidget* parent, const char* name) {
  auto* tree = new QTreeWidget(parent);
  tree->setObjectName(name);
  tree->setHeaderHidden(true);
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  tree->setExpandsOnDoubleClick(false);
  return tree;
}

// Returns the same pointer with its own type, so a widget can be created, named and stored in one
// expression.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}
}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMain");
  setWindowTitle(G("Vesko新闻定制"));
  // The navigator exists before any builder runs; the handlers wired later call through nav_ when
  // they fire.
  nav_ = std::make_unique<Navigator>(page_, Settings(), *this);
  endProcess = [] {
    StopBackupDatabase();
    EndAllClients();
  };
  BuildLayout();
  BuildMenus();
  ConnectCommands();
  ConnectTrees();
  ConnectPartners();
  SetMainWindow(this);
}

TfrmMain::~TfrmMain() {
  // The registration is cleared only if it still points at this window, so another window
  // registered later keeps its place.
  if (MainWindow() == this) SetMainWindow(nullptr);
}

void TfrmMain::BuildLayout() {
  resize(1200, 800);
  // Left: the three trees above the common-links panel.
  pgc1 = Named(new QTabWidget, "pgc1");
  auto* ts1 = Named(new QWidget, "ts1");
  auto* ts2 = Named(new QWidget, "ts2");
  auto* ts3 = Named(new QWidget, "ts3");
  TreeView1 = MakeTree(ts1, "TreeView1");
  TreeView1->setToolTip(G("右键修改,双击查看"));
  TreeView2 = MakeTree(ts2, "TreeView2");
  TreeView3 = MakeTree(ts3, "TreeView3");
  TreeView3->setMouseTracking(true);
  // Each tab gets a zero-margin layout holding only its tree.
  for (auto [tab, tree] : {std::pair{ts1, TreeView1}, {ts2, TreeView2}, {ts3, TreeView3}}) {
    auto* l = new QVBoxLayout(tab);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(tree);
  }
  pgc1->addTab(ts1, G("关键词"));
  pgc1->addTab(ts2, G("订阅栏目"));
  pgc1->addTab(ts3, G("浏览历史"));
  linksPanel = Named(new QWidget, "Panel5");
  linksPanel->setMinimumHeight(kLinksMinHeight);
  new QVBoxLayout(linksPanel);
  leftSplitter = Named(new QSplitter(Qt::Vertical), "Splitter2");
  leftSplitter->addWidget(pgc1);
  leftSplitter->addWidget(linksPanel);
  // The trees take what the window gains or loses; the common-links panel keeps
  // the height the user gave it. Neither side can be dragged out of sight.
  pgc1->setMinimumHeight(kTreesMinHeight);
  leftSplitter->setStretchFactor(0, 1);
  leftSplitter->setStretchFactor(1, 0);
  leftSplitter->setChildrenCollapsible(false);
  // These are only the starting heights. After that, the stretch factors above decide which side
  // absorbs changes.
  leftSplitter->setSizes({520, 200});

  // Right: the search panel above the result pane.
  auto* right = Named(new QWidget, "Panel3");
  auto* rl = new QVBoxLayout(right);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->setSpacing(0);
  Panel7 = BuildSearchPanel();
  rl->addWidget(Panel7);
  pane_ = Named(new WebView(right), "EmbeddedWB1");
  // A limit of 0 always gives one row, because the pane has no meaningful width yet.
  LayoutSearchPanel(0);
  pane_->SetInterceptRefresh(true);
  // The generated pages' own background (base.css): between two pages, and until a
  // page paints, the pane shows that colour instead of a white flash.
  pane_->page()->setBackgroundColor(QColor(0xf4, 0xf5, 0xf7));
  rl->addWidget(pane_, 1);
  // The casts hold because both builders create QFrame panels.
  navigate = static_cast<QFrame*>(BuildPagingPanel(right));
  Panel13 = static_cast<QFrame*>(BuildZoomPanel(right));

  mainSplitter = Named(new QSplitter(Qt::Horizontal), "Splitter1");
  mainSplitter->addWidget(leftSplitter);
  mainSplitter->addWidget(right);
  mainSplitter->setStretchFactor(0, 0);
  mainSplitter->setStretchFactor(1, 1);
  mainSplitter->setChildrenCollapsible(false);
  leftSplitter->setMinimumWidth(kLeftPanelMinWidth);
  right->setMinimumWidth(kResultsMinWidth);
  mainSplitter->setSizes({240, 960});
  setCentralWidget(mainSplitter);
  connect(mainSplitter, &QSplitter::splitterMoved, this, [this] {
    // A splitter drag uses a limit of 980 while a window resize uses 750. For example, with a pane
    // 900 wide, a drag gives two rows (900 ≤ 980) and a resize gives one (900 > 750).
    LayoutSearchPanel(980);
    PlaceFloatingPanels();
  });

  // Status bar: four panels and the load-progress bar.
  statusStrip_ = new StatusPanels(this);
  // The strip's four panels are cached by index; panel 0 follows the store status.
  for (int i = 0; i < 4; ++i) statusPanels[i] = statusStrip_->Panel(i);
  // A sample of the longest date and time text fixes panel 1's width, so the clock does not make
  // the strip jump.
  statusStrip_->SetWidestText(1, G("  2026年12月28日  星期三   23时58分58秒"));
  statusBar()->addWidget(statusStrip_, 1);
  WatchStoreStatus(statusPanels[0]);
  statusBar()->setObjectName("StatusBar1");
  ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
  ProgressBar1->setMaximumWidth(160);
  ProgressBar1->setVisible(false);
  statusBar()->addPermanentWidget(ProgressBar1);

  tmr1 = Named(new QTimer(this), "tmr1");
  // The watchdog fires every 5 minutes (300000 ms) and auto-refresh every 30 seconds; neither
  // timer is started here.
  tmr1->setInterval(300000);
  connect(tmr1, &QTimer::timeout, this, &TfrmMain::WatchdogTick);
  autoRefresh_ = new QTimer(this);
  autoRefresh_->setObjectName("autoRefresh");
  autoRefresh_->setInterval(30000);
  connect(autoRefresh_, &QTimer::timeout, this, &TfrmMain::AutoRefreshTick);
}

QWidget* TfrmMain::BuildSearchPanel() {
  auto* panel = Named(new QWidget, "Panel7");
  panel->setVisible(false);
  DateTimePicker1 = Named(new QDateEdit, "DateTimePicker1");
  DateTimePicker2 = Named(new QDateEdit, "DateTimePicker2");
  for (auto* d : {DateTimePicker1, DateTimePicker2}) {
    d->setDisplayFormat("yyyy-MM-dd");
    d->setCalendarPopup(true);
  }
  ComboBox1 = Named(new QComboBox, "ComboBox1");
  ComboBox1->addItems({G("全部"), G("标题包含关键词"), G("新消息")});
  ComboBox2 = Named(new QComboBox, "ComboBox2");
  ComboBox2->addItems({G("全部"), G("自定义信息源网站"), G("非自定义信息源")});
  ComboBox3 = Named(new QComboBox, "ComboBox3");
  ComboBox3->addItems({G("所有新闻"), G("所有微博"), G("所有订阅")});
  // The kind box starts with no selection. page_.kindBox changes only on `activated`, which fires
  // on user picks, so setting the box from code does not write it.
  ComboBox3->setCurrentIndex(-1);
  Edit1 = Named(new QLineEdit, "Edit1");
  Edit2 = Named(new QLineEdit, "Edit2");
  Edit3 = Named(new QLineEdit, "Edit3");
  BitBtn1 = Named(new QPushButton(G("搜搜")), "BitBtn1");
  BitBtn2 = Named(new QPushButton(G("取消")), "BitBtn2");
  // Both rows are kept as lists so LayoutSearchPanel can place them again in one or two rows.
  searchRow1_ = {Named(new QLabel(G("日期：")), "Label2"), DateTimePicker1, Named(new QLabel(G("－")), "Label3"),
                 DateTimePicker2, ComboBox1, ComboBox2, ComboBox3};
  searchRow2_ = {Named(new QLabel(G("关键词：")), "Label7"), Edit3, Named(new QLabel(G("标题包含：")), "Label4"), Edit1,
                 Named(new QLabel(G("来源：")), "Label1"), Edit2, BitBtn1, BitBtn2};
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(4, 2, 4, 2);
  // The widgets are parented to the panel here, because the grid stays empty until
  // LayoutSearchPanel fills it.
  for (QWidget* w : searchRow1_ + searchRow2_) w->setParent(panel);
  connect(BitBtn1, &QPushButton::clicked, this, &TfrmMain::RunSearch);
  connect(BitBtn2, &QPushButton::clicked, this, &TfrmMain::CancelSearch);
  connect(ComboBox3, &QComboBox::activated, this, [this] { page_.kindBox = ToGbk(ComboBox3->currentText()); });
  return panel;
}

// One row (33 pixels) while the result pane is wider than `limit`, otherwise two (64).
void TfrmMain::LayoutSearchPanel(int limit) {
  auto* grid = static_cast<QGridLayout*>(Panel7->layout());
  // No limit or no pane yet means one row.
  const bool twoRows = limit > 0 && pane_ && pane_->width() <= limit;
  while (grid->count()) delete grid->takeAt(0);
  int col = 0;
  for (QWidget* w : searchRow1_) grid->addWidget(w, 0, col++);
  const int row = twoRows ? 1 : 0;
  // In one row, the second list continues after the first list's 7 columns (columns 7 to 14); in
  // two rows, it starts again at column 0.
  if (twoRows) col = 0;
  for (QWidget* w : searchRow2_) grid->addWidget(w, row, col++);
  Panel7->setFixedHeight(twoRows ? 64 : 33);
}

QWidget* TfrmMain::BuildPagingPanel(QWidget* parent) {
  auto* panel = Named(new QFrame(parent), "navigate");
  panel->setStyleSheet("QFrame#navigate { background: #2e8b57; } QLabel { color: white; }");
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* l = new QVBoxLayout(panel);
  auto* head = new QHBoxLayout;
  head->addWidget(Named(new QLabel(G("导    航")), "Label8"));
  auto* close = Named(new QLabel(G("X")), "Label9");
  close->setCursor(Qt::PointingHandCursor);
  close->installEventFilter(this);
  head->addStretch();
  head->addWidget(close);
  l->addLayout(head);
  struct B {
    const char* name;
    const char* caption;
    // A pointer to a Navigator member, so the four page buttons share one loop.
    void (Navigator::*go)();
  };
  for (const B& b : {B{"SpeedButton2", "首　页", &Navigator::FirstPage}, B{"SpeedButton3", "上一页", &Navigator::PriorPage},
                     B{"SpeedButton4", "下一页", &Navigator::NextPage}, B{"SpeedButton6", "尾    页", &Navigator::LastPage}}) {
    auto* button = Named(new QPushButton(G(b.caption)), b.name);
    // The member pointer is captured by value and called on nav_ at click time.
    connect(button, &QPushButton::clicked, this, [this, go = b.go] { (nav_.get()->*go)(); });
    l->addWidget(button);
  }
  Label10 = Named(new QLabel(G("第1页")), "Label10");
  l->addWidget(Label10);
  // The panel is sized to its contents and starts hidden. The event filter makes its body
  // draggable.
  panel->adjustSize();
  panel->setVisible(false);
  panel->installEventFilter(this);
  return panel;
}

QWidget* TfrmMain::BuildZoomPanel(QWidget* parent) {
  auto* panel = Named(new QFrame(parent), "Panel13");
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setAutoFillBackground(true);
  auto* l = new QHBoxLayout(panel);
  SpinEdit1 = Named(new QSpinBox, "SpinEdit1");
  // The zoom is in percent, from 10 to 500. Each change is applied to the pane at once.
  SpinEdit1->setRange(10, 500);
  auto* ok = Named(new QPushButton(G("确定")), "SpeedButton7");
  l->addWidget(SpinEdit1);
  l->addWidget(ok);
  panel->adjustSize();
  panel->setVisible(false);
  panel->installEventFilter(this);
  connect(SpinEdit1, &QSpinBox::valueChanged, this, [this](int v) { pane_->SetZoom(v); });
  connect(ok, &QPushButton::clicked, this, [this] {
    Panel13->hide();
    // Only "确定" stores the zoom in the settings and writes it out. Closing the panel any other way
    // keeps the live zoom unsaved.
    Settings().zoom = std::to_string(pane_->Zoom());
    WriteZoomSetting(Settings().zoom);
  });
  return panel;
}

// The paging panel stays 30 pixels from the right edge and 10 from the top of the result area.
void TfrmMain::PlaceFloatingPanels() {
  // Guards against calls made before the paging panel or the pane exists.
  if (!navigate || !pane_) return;
  const QRect area = pane_->geometry();
  // For example, a pane whose right edge is at 1000 and a panel 120 wide give x = 1000 − 120 − 30
  // = 850.
  navigate->move(area.right() - navigate->width() - 30, area.top() + 10);
  navigate->raise();
}

void TfrmMain::UpdateStatusPanels() { statusStrip_->Arrange(); }

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  UpdateStatusPanels();
  // The status strip is arranged before the search panel is re-laid, and the paging panel is
  // placed last against the pane's new geometry.
  LayoutSearchPanel(750);
  PlaceFloatingPanels();
}

// Dragging the floating panels by their body; the close label of the paging panel.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  // Holds the press point inside the panel between the press and the following moves.
  static QPoint grab;
  auto* w = qobject_cast<QWidget*>(watched);
  if (w && w->objectName() == "Label9" && event->type() == QEvent::MouseButtonRelease) {
    nav_->HidePaging();
    return true;
  }
  if (w && (w->objectName() == "Label5" || w->objectName() == "Label6") &&
      event->type() == QEvent::MouseButtonRelease) {
    chk1->toggle();
    return true;
  }
  // A right-click on Panel6 pops pm2 at the cursor, and a double-click opens the new-items window.
  if (w && w == Panel6) {
    if (event->type() == QEvent::ContextMenu) {
      pm2->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
      return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
      OpenNewItemsWindow();
      return true;
    }
  }
  if (w == navigate || w == Panel13) {
    // The cast result is used only after the event type shows it is a mouse event.
    auto* me = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress) {
      grab = me->position().toPoint();
      return true;
    }
    if (event->type() == QEvent::MouseMove && (me->buttons() & Qt::LeftButton)) {
      // The new top-left is the cursor position minus the press offset, mapped to the parent, so
      // the grabbed point stays under the cursor.
      w->move(w->mapToParent(me->position().toPoint() - grab));
      return true;
    }
  }
  // All other events go to the base class unchanged.
  return QMainWindow::eventFilter(watched, event);
}

// Returns nullptr for a name that BuildMenus never registered.
QAction* TfrmMain::Action(const QString& objectName) const { return actions.value(objectName, nullptr); }
