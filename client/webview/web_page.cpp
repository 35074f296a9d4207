#include "client/webview/web_page.h"

#include <QTimer>

#include "client/webview/engine_profile.h"
#include "client/webview/web_view.h"

WebPage::WebPage(WebView* view) : QWebEnginePage(ClientProfile(), view), view_(view) {}

QWebEnginePage* WebPage::createWindow(WebWindowType) { return new CatcherPage(profile(), view_); }

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (isMainFrame && type == NavigationTypeReload && view_->InterceptRefresh()) {
    QTimer::singleShot(0, view_, [v = view_] { emit v->refreshRequested(); });
    return false;
  }
  return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

CatcherPage::CatcherPage(QWebEngineProfile* profile, WebView* view) : QWebEnginePage(profile, view), view_(view) {}

bool CatcherPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
  if (!caught_) {
    caught_ = true;
    // Deliver after the engine's call returns; the catcher has done its work then.
    QTimer::singleShot(0, view_, [v = view_, url] { emit v->newWindowRequested(url); });
    deleteLater();
  }
  return false;
}
