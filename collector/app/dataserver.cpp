#include "collector/app/dataserver.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

#include "collector/app/host_states.h"
#include <QVBoxLayout>
#include <QWindow>

#include "collector/app/collector_startup.h"
#include "collector/app/collector_state.h"
#include "collector/app/store_watch.h"
#include "collector/lines/line_thread.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/pacing.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "common/store/file_checks.h"
#include "common/store/store_place.h"
#include "common/store/store_error.h"
#include "common/platform/program_folder.h"
#include "common/util/disk_state.h"
#include "common/util/system.h"

namespace {

QString G(const std::string& gbk) { return FromGbk(gbk); }

int Paced(int ms) { return static_cast<int>(ms * PaceScale()); }

// How often the items written are put into the full-text index (at most a batch per
// table each time): seconds of collecting, a few dozen items at most.
constexpr int kPendingIndexMs = 3000;

// The tray pictures: a small disc, green and turning while collecting, grey when paused.
QIcon TrayIcon(bool running, int frame) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(running ? QColor(0, 150, 0) : QColor(128, 128, 128));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(1, 1, 14, 14);
  if (running) {
    painter.setBrush(Qt::white);
    painter.drawPie(3, 3, 10, 10, frame * 90 * 16, 90 * 16);
  }
  return QIcon(pixmap);
}

struct PaneLook {
  const char* page;   // the page caption (tabs are hidden), UTF-8
  QColor text, background;
};

const PaneLook kPanes[kPaneCount] = {
    {"主采集一线", Qt::yellow, Qt::black},
    {"主采集二线", Qt::white, Qt::black},
    {"自定义信息源", Qt::white, QColor(0, 0, 128)},
    {"微博采集", Qt::white, QColor(128, 128, 0)},
    {"订阅网页采集", QColor(0, 128, 128), QColor(166, 202, 240)},
    {"搜索源采集", Qt::white, QColor(0, 100, 0)},
};

}  // namespace

TfrmDataServer_news::TfrmDataServer_news(const CollectorSettings& settings, std::unique_ptr<Connection> connection,
                                         QWidget* parent)
    : QWidget(parent), settings_(settings), connection_(std::move(connection)) {
  setObjectName("TfrmDataServer_news");
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
  setFixedSize(564, 356);
  setStyleSheet("TfrmDataServer_news { background: maroon; }");
  setAutoFillBackground(true);
  QPalette frame = palette();
  frame.setColor(QPalette::Window, QColor(128, 0, 0));
  setPalette(frame);
  setWindowTitle(G(settings.productName + "采集辅助V"_gbk) + QString::fromStdString(ProgramVersion()));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(0);

  titlePanel_ = new QWidget(this);
  titlePanel_->setObjectName("Panel1");
  titlePanel_->setFixedHeight(40);
  titlePanel_->setAutoFillBackground(true);
  titlePanel_->setPalette(frame);
  auto* bar = new QHBoxLayout(titlePanel_);
  bar->setContentsMargins(6, 4, 4, 4);
  titleLabel_ = new QLabel(G(settings.productName + "采集线程监测器"_gbk), titlePanel_);
  titleLabel_->setObjectName("Label1");
  titleLabel_->setStyleSheet("color: white;");
  monitorButton_ = new QPushButton(G("开始监测"_gbk), titlePanel_);
  monitorButton_->setObjectName("Button1");
  lineChooser_ = new QComboBox(titlePanel_);
  lineChooser_->setObjectName("ComboBox1");
  for (int i = 0; i < kPaneCount; ++i) lineChooser_->addItem(G(PaneCaption(static_cast<Pane>(i))));
  lineChooser_->setCurrentIndex(0);
  closeButton_ = new QPushButton(titlePanel_);
  closeButton_->setObjectName("SpeedButton1");
  closeButton_->setFixedSize(27, 27);
  closeButton_->setFlat(true);
  closeButton_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  bar->addWidget(titleLabel_);
  bar->addStretch();
  bar->addWidget(monitorButton_);
  bar->addWidget(lineChooser_);
  bar->addWidget(closeButton_);
  layout->addWidget(titlePanel_);
  titlePanel_->installEventFilter(this);
  titleLabel_->installEventFilter(this);

  pages_ = new QStackedWidget(this);
  pages_->setObjectName("PageControl1");
  for (int i = 0; i < kPaneCount; ++i) {
    auto* edit = new QPlainTextEdit(pages_);
    edit->setObjectName(QString("Memo%1").arg(i + 1));
    edit->setAccessibleName(QString::fromUtf8(kPanes[i].page));   // the page caption (tabs are hidden)
    edit->setReadOnly(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setMaximumBlockCount(5000);
    QPalette look = edit->palette();
    look.setColor(QPalette::Text, kPanes[i].text);
    look.setColor(QPalette::Base, kPanes[i].background);
    edit->setPalette(look);
    pages_->addWidget(edit);
    panes_.push_back(edit);
  }
  pages_->setCurrentIndex(0);
  layout->addWidget(pages_);

  connect(monitorButton_, &QPushButton::clicked, this, &TfrmDataServer_news::ToggleMonitoring);
  connect(closeButton_, &QPushButton::clicked, this, &TfrmDataServer_news::CloseMonitor);
  connect(lineChooser_, qOverload<int>(&QComboBox::currentIndexChanged), pages_, &QStackedWidget::setCurrentIndex);

  // The tray icon and its menu.
  tray_ = new QSystemTrayIcon(TrayIcon(true, 0), this);
  tray_->setObjectName("CoolTrayIcon1");
  tray_->setToolTip(windowTitle());
  trayMenu_ = new QMenu(this);
  trayMenu_->setObjectName("PopupMenu1");
  pauseItem_ = trayMenu_->addAction(G("暂停采集"_gbk), this, &TfrmDataServer_news::PauseCollection);
  resumeItem_ = trayMenu_->addAction(G("开始采集"_gbk), this, &TfrmDataServer_news::ResumeCollection);
  showItem_ = trayMenu_->addAction(G("查看采集进程"_gbk), this, &TfrmDataServer_news::ShowMonitor);
  pauseItem_->setObjectName("N1");
  resumeItem_->setObjectName("N2");
  showItem_->setObjectName("N3");
  tray_->setContextMenu(trayMenu_);
  if (QSystemTrayIcon::isSystemTrayAvailable()) tray_->show();
  UpdateTrayMenu();

  Collector().paused = false;
  Collector().monitoring = false;
  PlaceOffScreen();

  // The start timer: the lines start about five seconds after the window.
  startTimer_ = new QTimer(this);
  startTimer_->setSingleShot(true);
  connect(startTimer_, &QTimer::timeout, this, [] { StartAllLines(); });
  startTimer_->start(Paced(5000));

  heartbeatTimer_ = new QTimer(this);
  connect(heartbeatTimer_, &QTimer::timeout, this, &TfrmDataServer_news::HeartbeatTick);
  heartbeatTimer_->start(std::max(1, Paced(30000)));

  trimTimer_ = new QTimer(this);
  connect(trimTimer_, &QTimer::timeout, this, [] { TrimWorkingSet(); });
  trimTimer_->start(10000);

  // A host's new state is written within a second: the client may end this run at
  // any moment, and the next one goes on from the rows (host_states.h). While the
  // store cannot be written the reports wait; they go when it is back.
  hostTimer_ = new QTimer(this);
  connect(hostTimer_, &QTimer::timeout, this, [this] {
    if (connection_ && !(storeWatch_ && (storeWatch_->ServerLost() || storeWatch_->Full())))
      PublishHostStates(*connection_);
  });
  hostTimer_->start(1000);

  feedTimer_ = new QTimer(this);
  connect(feedTimer_, &QTimer::timeout, this, &TfrmDataServer_news::DrainFeed);
  feedTimer_->start(200);

  iconTimer_ = new QTimer(this);
  connect(iconTimer_, &QTimer::timeout, this, &TfrmDataServer_news::CycleTrayIcon);
  iconTimer_->start(1000);

  // A full disk or a damaged file is said in every pane, whether monitoring or not.
  PrepareDiskState();
  PublishDiskState(connection_.get(), false, Now());
  storeWatch_ = std::make_unique<StoreWatch>(StoreWatch::Hooks{
      [this](const std::string& line) {
        for (QPlainTextEdit* pane : panes_) pane->appendPlainText(FromGbk(line));
      },
      [this] {
        StartAllLines();
        if (connection_) PublishHostStates(*connection_);
      },
      [] { return FreeBytes(ProgramFolder()); }});
  storeTimer_ = new QTimer(this);
  connect(storeTimer_, &QTimer::timeout, this,
          [this] { storeWatch_->Tick(connection_.get(), std::chrono::steady_clock::now()); });
  storeTimer_->start(2000);

  // The items the lines wrote wait as pending items of the full-text index (searches
  // read them as they are); every few seconds a batch of them is indexed in a short
  // transaction of its own, sharing the index's work per term.
  indexTimer_ = new QTimer(this);
  connect(indexTimer_, &QTimer::timeout, this, [this] {
    if (!connection_ || (storeWatch_ && (storeWatch_->ServerLost() || storeWatch_->Full()))) return;
    try {
      connection_->Place().KeepTextIndex(*connection_);
    } catch (const StoreError&) {
      // The items stay pending; the next tick tries again.
    }
  });
  indexTimer_->start(kPendingIndexMs);
}

TfrmDataServer_news::~TfrmDataServer_news() {
  if (tray_) tray_->hide();
}

void TfrmDataServer_news::PlaceOffScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  move(area.width() + width(), area.height() + height() + 30);
}

void TfrmDataServer_news::ShowMonitor() {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  move(area.width() - width(), area.height() - height() - 30);
  show();
  raise();
}

void TfrmDataServer_news::ToggleMonitoring() {
  if (monitorButton_->text() == G("开始监测"_gbk)) {
    Collector().feed.Clear();
    for (QPlainTextEdit* pane : panes_) {
      pane->clear();
      pane->appendPlainText(G("开始监测   "_gbk + FormatTime(Now())));
    }
    Collector().monitoring = true;
    monitorButton_->setText(G("停止监测"_gbk));
  } else {
    Collector().monitoring = false;
    monitorButton_->setText(G("开始监测"_gbk));
    DrainFeed();
    for (QPlainTextEdit* pane : panes_) pane->appendPlainText(G("结束监测   "_gbk + FormatTime(Now())));
  }
}

void TfrmDataServer_news::CloseMonitor() {
  Collector().monitoring = false;
  monitorButton_->setText(G("开始监测"_gbk));
  Collector().feed.Clear();
  for (QPlainTextEdit* pane : panes_) pane->clear();
  // Hidden, not moved away: a window manager keeps a window that is moved off
  // the screen partly on it, as a sliver nothing can reach. The tray menu's
  // "查看采集进程" shows it again.
  hide();
  PlaceOffScreen();
}

void TfrmDataServer_news::PauseCollection() {
  Collector().paused = true;
  iconFrame_ = 0;
  tray_->setIcon(TrayIcon(false, 0));
  UpdateTrayMenu();
}

void TfrmDataServer_news::ResumeCollection() {
  Collector().paused = false;
  tray_->setIcon(TrayIcon(true, 0));
  UpdateTrayMenu();
  StartAllLines();
}

void TfrmDataServer_news::UpdateTrayMenu() {
  pauseItem_->setEnabled(!Collector().paused);
  resumeItem_->setEnabled(Collector().paused);
}

void TfrmDataServer_news::CycleTrayIcon() {
  if (Collector().paused) return;
  iconFrame_ = (iconFrame_ + 1) % 4;
  tray_->setIcon(TrayIcon(true, iconFrame_));
}

void TfrmDataServer_news::DrainFeed() {
  for (int i = 0; i < kPaneCount; ++i)
    for (const std::string& line : Collector().feed.Drain(static_cast<Pane>(i)))
      panes_[i]->appendPlainText(FromGbk(line));
}

void TfrmDataServer_news::HeartbeatTick() {
  if (Collector().paused && connection_) WriteHeartbeat(*connection_);
}

bool TfrmDataServer_news::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == titlePanel_ || watched == titleLabel_) && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && windowHandle()) {
    windowHandle()->startSystemMove();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmDataServer_news::closeEvent(QCloseEvent* event) {
  if (tray_) tray_->hide();
  QWidget::closeEvent(event);
}
