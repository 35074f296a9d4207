#pragma once
// The embedded HTML view every window of the client uses (the result pane
// EmbeddedWB1, the built-in browser, the quote tabs), over Qt WebEngine.
// New-window requests and reload requests never show anything by themselves:
// they come out as signals for the owner to decide. A page that fails to load
// is replaced by a short error text with its address and a retry link.
#include <QWebEngineView>
#include <QSet>
#include <string>

class WebPage;

class WebView : public QWebEngineView {
  Q_OBJECT
 public:
  explicit WebView(QWidget* parent = nullptr);

  // A file path (optionally with "?" and a date-time behind it), an address, or
  // "about:blank". Files of the page folder are loaded through its own scheme.
  void Navigate(const QString& target);
  void Refresh();
  // Loads what the view shows (or failed to show) again; not a refresh request.
  void LoadAgain();
  void Back();
  void Forward();
  int Zoom() const;              // percent
  void SetZoom(int percent);
  // The file path of a page of the page folder; otherwise the address (also of a
  // page that failed to load).
  QString CurrentAddress() const;
  // True while the view shows a page of the page folder.
  bool ShowsPageFolder() const;
  QString CurrentTitle() const;
  void SelectAll();
  void Copy();
  void SaveAs();                 // asks for a file (prompt service), saves the page
  void Print();                  // asks for a file, prints the page to PDF
  void SetProxy(const QString& host, int port);  // empty host: no proxy
  // Images only, no plug-ins and no sounds without a gesture; or everything.
  void SetMultimedia(bool allowed);
  // The result pane turns refresh requests into a rebuild; others reload.
  void SetInterceptRefresh(bool on) { interceptRefresh_ = on; }
  bool InterceptRefresh() const { return interceptRefresh_; }

  // The address as the page wrote it, in GBK: pseudo-links with their path
  // percent-decoded (UTF-8 or GBK bytes), ordinary addresses as encoded text.
  static std::string AddressText(const QUrl& url);

 signals:
  // Always refused: nothing opens; the owner decides what the address means.
  void newWindowRequested(const QUrl& url);
  void refreshRequested();
  void statusTextChanged(const QString& text);
  void progressChanged(int position, int maximum);
  void downloadComplete();
  void zoomChanged(int percent);
  void functionKeyPressed(int key);  // F1, F12

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  friend class WebPage;
  void WatchChild(QObject* child);
  void ShowLoadError(const QUrl& url, const QString& reason);
  WebPage* page_;
  QUrl failedUrl_;  // the address whose error text is showing
  QSet<int> heldKeys_;
  bool interceptRefresh_ = false;
};
