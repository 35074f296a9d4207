#include "client/webview/web_view.h"

#include <QChildEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QNetworkProxy>
#include <QPageLayout>
#include <QPageSize>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>
#include <QWheelEvent>

#include "client/app/prompts.h"
#include "client/webview/load_error_page.h"
#include "client/webview/page_folder.h"
#include "client/webview/web_page.h"
#include "common/core/gbk.h"

WebView::WebView(QWidget* parent) : QWebEngineView(parent), page_(new WebPage(this)) {
  setPage(page_);
  setContextMenuPolicy(Qt::NoContextMenu);
  QWebEngineSettings* s = page_->settings();
  // The product's own scripts run; generated files reach neither remote
  // addresses nor other local files.
  s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
  s->setDefaultTextEncoding("GB18030");  // GBK's bytes and four-byte characters
  connect(page_, &QWebEnginePage::linkHovered, this, &WebView::statusTextChanged);
  connect(this, &QWebEngineView::loadStarted, this, [this] { emit progressChanged(0, 100); });
  connect(this, &QWebEngineView::loadProgress, this, [this](int p) { emit progressChanged(p, 100); });
  connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
    emit progressChanged(100, 100);
    emit downloadComplete();
  });
  connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    // The error text itself is loaded as a data: address.
    if (info.url().scheme() == "data") return;
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) failedUrl_.clear();
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || IsAbortedLoad(info)) return;
    // After the engine has finished with the failed load.
    QTimer::singleShot(0, this, [this, url = info.url(), reason = LoadErrorReason(info)] { ShowLoadError(url, reason); });
  });
  for (QObject* child : children()) WatchChild(child);
}

std::string WebView::AddressText(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == "http" || scheme == "https" || scheme == "file" || scheme.isEmpty())
    return url.toString(QUrl::FullyEncoded).toStdString();
  // A pseudo-link: scheme (upper case as the pages write it) and the decoded path.
  const QByteArray raw = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  std::string path = raw.toStdString();
  if (IsValidUtf8(path)) path = Utf8ToGbk(path);
  return scheme.toUpper().toStdString() + ":" + path;
}

void WebView::Navigate(const QString& given) {
  // A file: address of a served folder is opened as a file path.
  const QString target = given.startsWith("file://") ? QUrl(given).toLocalFile() : given;
  if (target == "about:blank" || target.contains("://")) {
    load(QUrl(target));
    return;
  }
  // A file path, maybe with "?" and a date-time behind it so no cached copy shows.
  const int question = target.indexOf('?');
  const QString file = question < 0 ? target : target.left(question);
  QUrl url = QUrl::fromLocalFile(file);
  for (const char* host : {kPageHost, kHelpHost}) {
    if (const auto path = PageFolderPath(ServedFolder(host), file.toStdString())) {
      url = QUrl();
      url.setScheme(kPageScheme);
      url.setHost(host);
      url.setPath(QString::fromStdString(*path));
      break;
    }
  }
  if (question >= 0) url.setQuery(target.mid(question + 1));
  load(url);
}

void WebView::ShowLoadError(const QUrl& url, const QString& reason) {
  failedUrl_ = url;
  page_->setHtml(LoadErrorPage(url.toString(), reason), url);
}

// After a failed load, refreshing tries the address again.
void WebView::Refresh() {
  if (!failedUrl_.isEmpty())
    load(failedUrl_);
  else
    page_->triggerAction(QWebEnginePage::Reload);
}

void WebView::LoadAgain() { load(failedUrl_.isEmpty() ? url() : failedUrl_); }

void WebView::Back() { QWebEngineView::back(); }
void WebView::Forward() { QWebEngineView::forward(); }

int WebView::Zoom() const { return qRound(zoomFactor() * 100); }

void WebView::SetZoom(int percent) {
  percent = qBound(25, percent, 500);
  setZoomFactor(percent / 100.0);
  emit zoomChanged(percent);
}

QString WebView::CurrentAddress() const {
  const QUrl u = url();
  if (u.scheme() == QLatin1String(kPageScheme))
    return QString::fromStdString(ServedFolder(u.host().toStdString())) + u.path(QUrl::FullyDecoded).mid(1);
  return u.isLocalFile() ? u.toLocalFile() : u.toString();
}

bool WebView::ShowsPageFolder() const {
  return url().scheme() == QLatin1String(kPageScheme) && url().host() == QLatin1String(kPageHost);
}

QString WebView::CurrentTitle() const { return title(); }

void WebView::SelectAll() { page_->triggerAction(QWebEnginePage::SelectAll); }
void WebView::Copy() { page_->triggerAction(QWebEnginePage::Copy); }

void WebView::SaveAs() {
  const std::string path = ChooseSaveFile("保存页面"_gbk, "网页文件|*.htm;*.html"_gbk);
  if (!path.empty()) page_->save(QString::fromStdString(path), QWebEngineDownloadRequest::SingleHtmlSaveFormat);
}

void WebView::Print() {
  const std::string path = ChooseSaveFile("打印页面"_gbk, "PDF|*.pdf");
  if (!path.empty())
    page_->printToPdf(QString::fromStdString(path),
                      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));
}

void WebView::SetProxy(const QString& host, int port) {
  QNetworkProxy::setApplicationProxy(host.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy)
                                                    : QNetworkProxy(QNetworkProxy::HttpProxy, host, port));
}

void WebView::SetMultimedia(bool allowed) {
  QWebEngineSettings* s = page_->settings();
  s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, allowed);
  s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, !allowed);
}

void WebView::childEvent(QChildEvent* event) {
  QWebEngineView::childEvent(event);
  if (event->added()) WatchChild(event->child());
}

void WebView::WatchChild(QObject* child) {
  if (child && child->isWidgetType()) child->installEventFilter(this);
}

bool WebView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      heldKeys_.insert(key->key());
      if (key->key() == Qt::Key_F1 || key->key() == Qt::Key_F12) emit functionKeyPressed(key->key());
      if (key->key() == Qt::Key_F5 && interceptRefresh_) {
        emit refreshRequested();
        return true;
      }
      break;
    }
    case QEvent::KeyRelease:
      if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) heldKeys_.remove(static_cast<QKeyEvent*>(event)->key());
      break;
    case QEvent::FocusOut:
      heldKeys_.clear();
      break;
    case QEvent::Wheel:
      if (heldKeys_.contains(Qt::Key_Z) || heldKeys_.contains(Qt::Key_F11)) {
        const int step = static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? 5 : -5;
        SetZoom(Zoom() + step);
        return true;
      }
      break;
    default:
      break;
  }
  return QWebEngineView::eventFilter(watched, event);
}
