#include "client/webview/engine_profile.h"

#include <QQuickWindow>
#include <QWebEngineProfile>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "common/util/system.h"

namespace {
// Set by PrepareEngineProcesses, not by the user.
bool ownGlChoice = false;

std::string FlagName(const std::string& flag) { return flag.substr(0, flag.find('=')); }
}  // namespace

std::string EngineFlags(const std::string& current, bool sandboxed) {
  // One renderer process serves every view of the client (the result pane, the
  // built-in browser, the quote tabs); pages of other sites that the engine isolates
  // still get their own.
  std::vector<std::string> flags = {"--renderer-process-limit=1"};
  // The zygote processes exist to start sandboxed renderers; without the sandbox
  // they are two idle processes, and the renderer is started directly.
  if (!sandboxed) flags.push_back("--no-zygote");
  std::vector<std::string> given;
  std::istringstream words(current);
  for (std::string w; words >> w;) given.push_back(FlagName(w));
  std::string out = current;
  for (const std::string& flag : flags) {
    bool named = false;
    for (const std::string& g : given) named = named || g == FlagName(flag);
    if (named) continue;
    if (!out.empty()) out += ' ';
    out += flag;
  }
  return out;
}

void PrepareEngineProcesses() {
  // The pages are documents: lists of items and articles. The engine draws them on
  // the processor and the views show the finished pictures; no OpenGL driver is
  // loaded into the client (a software one alone holds some 40 MB). On X11 the
  // engine would still open one to probe and share a context it then leaves unused.
  // A user who chose a scene graph backend keeps the engine as Qt sets it up.
  if (std::getenv("QT_QUICK_BACKEND") == nullptr) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    ownGlChoice = std::getenv("QT_XCB_GL_INTEGRATION") == nullptr;
    if (ownGlChoice) setenv("QT_XCB_GL_INTEGRATION", "none", 1);
  }
  const char* current = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  const bool sandboxed = std::getenv("QTWEBENGINE_DISABLE_SANDBOX") == nullptr;
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", EngineFlags(current ? current : "", sandboxed).c_str(), 1);
}

void EndEngineStartEnvironment() {
  if (ownGlChoice) unsetenv("QT_XCB_GL_INTEGRATION");
  ownGlChoice = false;
}

QWebEngineProfile* ClientProfile() {
  static QWebEngineProfile* profile = [] {
    QWebEngineProfile* p = QWebEngineProfile::defaultProfile();
    p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    p->setHttpCacheMaximumSize(8 * 1024 * 1024);
    p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    return p;
  }();
  return profile;
}

void ReleaseEngineCaches() {
  ClientProfile()->clearHttpCache();
  TrimWorkingSet();
}
