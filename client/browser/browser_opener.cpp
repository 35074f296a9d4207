/*
 * Holds at most one browser window in a function-static QPointer. The pointer goes null when the
 * window deletes itself on close, so the next request creates a fresh one. Both entry points reuse
 * an open window and bring it forward, and they swallow any exception thrown while opening or
 * navigating.
 */
#include "client/browser/browser_opener.h"

#include <QApplication>
#include <QPointer>

#include "client/browser/browser_window.h"

namespace {

QPointer<Tfrmbrowser>& Window() {
  static QPointer<Tfrmbrowser> window;
  return window;
}

void BringForward(Tfrmbrowser* w) {
  w->show();
  if (w->isMinimized()) w->showNormal();
  w->raise();
  w->activateWindow();
}

}  // namespace

Tfrmbrowser* OpenBrowserWindow() { return Window().data(); }

void OpenInBrowser(const QString& url) {
  try {
    if (Tfrmbrowser* w = Window()) {
      // A reused window first loads the blank page, processing events between the steps, before it
      // loads the new address.
      w->Navigate("about:blank");
      QApplication::processEvents();
      w->Navigate(url);
      QApplication::processEvents();
      BringForward(w);
      return;
    }
    auto* w = new Tfrmbrowser();
    Window() = w;
    // A new window is shown before navigating, so its show event loads the tree and menus first.
    BringForward(w);
    w->Navigate(url);
  } catch (...) {
  }
}

void ShowFavourites() {
  try {
    if (Tfrmbrowser* w = Window()) {
      w->SetTreeVisible(true);
      BringForward(w);
      return;
    }
    auto* w = new Tfrmbrowser();
    Window() = w;
    w->SetTreeVisible(true);
    BringForward(w);
    w->Navigate("about:blank");
  } catch (...) {
  }
}
