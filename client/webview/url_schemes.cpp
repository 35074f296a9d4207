#include "client/webview/url_schemes.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "client/webview/engine_profile.h"
#include "client/webview/page_folder.h"
#include "client/webview/pseudo_link.h"

namespace {
class RefusingHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::UrlNotFound); }
};

class PageFolderHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    // The client's own navigations carry no initiator; the folder's pages read
    // their own files; any other page is refused.
    const QUrl initiator = job->initiator();
    if (initiator.isValid() && initiator.scheme() != QLatin1String(kPageScheme)) {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    const QUrl url = job->requestUrl();
    const std::string folder = ServedFolder(url.host().toStdString());
    if (job->requestMethod() != "GET" || folder.empty()) {
      job->fail(QWebEngineUrlRequestJob::UrlInvalid);
      return;
    }
    const auto file = ServedFile(url.host().toStdString(), url.path(QUrl::FullyDecoded).toStdString());
    QFile in(file ? QString::fromStdString(*file) : QString());
    if (!file || !in.open(QIODevice::ReadOnly)) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    auto* body = new QBuffer(job);
    body->setData(in.readAll());
    body->open(QIODevice::ReadOnly);
    job->reply(QByteArray::fromStdString(PageFolderContentType(*file)), body);
  }
};
}  // namespace

void RegisterUrlSchemes() {
  static bool done = false;
  if (done) return;
  done = true;
  // No local-scheme flags: the folder's pages must not reach file: addresses, and
  // they navigate to the pseudo-links (a local scheme could not be navigated to).
  for (const auto& name : PseudoLinkSchemes()) {
    QWebEngineUrlScheme scheme(QByteArray::fromStdString(name));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
  }
  QWebEngineUrlScheme pages(kPageScheme);
  pages.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  QWebEngineUrlScheme::registerScheme(pages);
}

void InstallUrlSchemeHandlers() {
  QWebEngineProfile* profile = ClientProfile();
  static auto* refusing = new RefusingHandler(profile);
  static auto* pages = new PageFolderHandler(profile);
  for (const auto& name : PseudoLinkSchemes()) {
    const QByteArray scheme = QByteArray::fromStdString(name);
    if (!profile->urlSchemeHandler(scheme)) profile->installUrlSchemeHandler(scheme, refusing);
  }
  if (!profile->urlSchemeHandler(kPageScheme)) profile->installUrlSchemeHandler(kPageScheme, pages);
}
