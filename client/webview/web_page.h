#pragma once
// The page behind WebView: new windows go to a catcher page that refuses its
// first navigation and reports the address; reloads of the result pane are
// refused and reported as a refresh request.
#include <QWebEnginePage>

class WebView;

class WebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  explicit WebPage(WebView* view);

 protected:
  QWebEnginePage* createWindow(WebWindowType type) override;
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  void javaScriptAlert(const QUrl&, const QString&) override {}
  bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }

 private:
  WebView* view_;
};

// Receives a new window's first navigation, refuses it and hands the address on.
class CatcherPage : public QWebEnginePage {
  Q_OBJECT
 public:
  CatcherPage(QWebEngineProfile* profile, WebView* view);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  WebView* view_;
  bool caught_ = false;
};
