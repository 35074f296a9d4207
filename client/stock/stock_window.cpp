// TfrmStock "股市行情": the stock quotes window.
#include "client/stock/stock_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "client/app/app_context.h"
#include "client/app/client_settings.h"
#include "client/stock/quote_sites.h"
#include "client/webview/web_view.h"
#include "client/widgets/form_parts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"

TfrmStock::TfrmStock(Connection* db, QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::WindowStaysOnTopHint), db_(db) {
  setObjectName("frmStock");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(FromGbk("股市行情"_gbk));
  resize(1005, 659);

  auto* column = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto* add = NamedButton(this, "BitBtn3", "新增窗口"_gbk);
  auto* close = NamedButton(this, "BitBtn4", "关闭窗口"_gbk);
  rotate_ = new QCheckBox(FromGbk("定时轮换;时间"_gbk), this);
  rotate_->setObjectName("CheckBox1");
  seconds_ = new QSpinBox(this);
  seconds_->setObjectName("SpinEdit1");
  seconds_->setRange(1, 1200);
  seconds_->setValue(5);
  sites_ = NamedList(this, "ComboBox1", {});
  auto* refresh = NamedButton(this, "BitBtn1", "刷新"_gbk);
  auto* quit = NamedButton(this, "BitBtn2", "退出"_gbk);
  bar->addWidget(add);
  bar->addWidget(close);
  bar->addWidget(rotate_);
  bar->addWidget(seconds_);
  bar->addWidget(NamedLabel(this, "Label2", "秒"_gbk));
  bar->addStretch();
  bar->addWidget(NamedLabel(this, "Label1", "行情来源："_gbk));
  bar->addWidget(sites_);
  bar->addWidget(refresh);
  bar->addWidget(quit);
  column->addLayout(bar);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("PageControl1");
  column->addWidget(tabs_, 1);
  cover_ = new QWidget(this);
  cover_->setObjectName("Panel2");
  cover_->hide();
  timer_ = new QTimer(this);
  timer_->setObjectName("Timer1");

  connect(add, &QPushButton::clicked, this, &TfrmStock::AddWindow);
  connect(close, &QPushButton::clicked, this, &TfrmStock::CloseTab);
  connect(refresh, &QPushButton::clicked, this, &TfrmStock::RefreshTab);
  connect(quit, &QPushButton::clicked, this, &QDialog::close);
  connect(rotate_, &QCheckBox::toggled, this, &TfrmStock::SetRotation);
  connect(seconds_, &QSpinBox::valueChanged, this, [this](int s) { timer_->setInterval(s * 1000); });
  connect(timer_, &QTimer::timeout, this, &TfrmStock::Rotate);
}

void TfrmStock::SetSite(const std::string& name, const std::string& address) {
  siteName_ = name;
  address_ = address;
}

void TfrmStock::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_ || event->spontaneous()) return;
  shown_ = true;
  if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
  {
    const QSignalBlocker quiet(sites_);
    FillList(sites_, db_ ? QuoteSiteNames(*db_) : std::vector<std::string>{});
    SelectEntry(sites_, siteName_);
  }
  connect(sites_, &QComboBox::currentIndexChanged, this, &TfrmStock::SiteChosen, Qt::UniqueConnection);
  NewTab();
}

void TfrmStock::NewTab() {
  auto* view = new WebView(tabs_);
  const ClientSettings& s = Settings();
  view->SetProxy(s.bprox ? FromGbk(s.proxip) : QString(), s.bprox ? s.proxport : 80);
  const int at = tabs_->insertTab(std::max(tabs_->currentIndex(), 0), view, FromGbk(siteName_));
  if (!address_.empty()) view->Navigate(FromGbk(address_));
  tabs_->setCurrentIndex(at);
}

void TfrmStock::AddWindow() {
  if (!db_) return;
  const std::string name = ListText(sites_);
  try {
    const auto site = QuoteSiteAddress(*db_, name);
    if (!site) return;
    SetSite(name, *site);
    NewTab();
  } catch (const std::exception&) {
  }
}

void TfrmStock::CloseTab() {
  if (tabs_->count() <= 1) return;
  QWidget* page = tabs_->currentWidget();
  tabs_->removeTab(tabs_->currentIndex());
  page->deleteLater();
}

WebView* TfrmStock::CurrentView() const { return qobject_cast<WebView*>(tabs_->currentWidget()); }

void TfrmStock::SiteChosen() {
  if (!db_) return;
  const std::string name = ListText(sites_);
  try {
    const auto site = QuoteSiteAddress(*db_, name);
    if (!site) return;
    if (WebView* view = CurrentView()) {
      view->Navigate(FromGbk(*site));
      tabs_->setTabText(tabs_->currentIndex(), FromGbk(name));
    }
  } catch (const std::exception&) {
  }
}

void TfrmStock::SetRotation(bool on) {
  if (on) {
    timer_->start(seconds_->value() * 1000);
  } else {
    timer_->stop();
  }
}

void TfrmStock::Rotate() {
  if (tabs_->count() == 0) return;
  cover_->show();
  tabs_->setCurrentIndex((tabs_->currentIndex() + 1) % tabs_->count());
  cover_->hide();
}

void TfrmStock::RefreshTab() {
  if (WebView* view = CurrentView()) view->Refresh();
}

namespace {
QPointer<TfrmStock>& Instance() {
  static QPointer<TfrmStock> window;
  return window;
}
}  // namespace

TfrmStock* OpenStockWindowInstance() { return Instance().data(); }

void OpenStockWindow(QWidget* owner) {
  Connection* db = HasMainConnection() ? &MainConnection() : nullptr;
  const std::string stockweb = Settings().stockweb;
  const std::string address = db ? QuoteAddressFor(*db, stockweb) : DefaultQuoteAddress();
  if (TfrmStock* open = Instance()) {
    open->SetSite(stockweb, address);
    return;
  }
  auto* window = new TfrmStock(db, owner);
  Instance() = window;
  window->SetSite(stockweb, address);
  window->show();
}
