#include "client/webview/url_schemes.h"

#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "client/webview/pseudo_link.h"

namespace {
class RefusingHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::UrlNotFound); }
};
}  // namespace

void RegisterPseudoLinkSchemes() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const auto& name : PseudoLinkSchemes()) {
    QWebEngineUrlScheme scheme(QByteArray::fromStdString(name));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
  }
}

void InstallPseudoLinkHandler() {
  QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
  static auto* handler = new RefusingHandler(profile);
  for (const auto& name : PseudoLinkSchemes()) {
    const QByteArray scheme = QByteArray::fromStdString(name);
    if (!profile->urlSchemeHandler(scheme)) profile->installUrlSchemeHandler(scheme, handler);
  }
}
