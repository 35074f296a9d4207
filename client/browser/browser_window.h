#pragma once
// The client's own browser window "Vesko新闻浏览器" (Tfrmbrowser): at most one
// exists; links and the favourites open in it.
#include <QString>
#include <string>

class Connection;
class QWidget;

// What the main window lends the browser: its database connection and the
// in-memory settings the browser reads (and writes back, for the geometry).
struct BrowserShared {
  Connection* db = nullptr;          // the main window's connection
  QWidget* owner = nullptr;          // the main window (may stay null)
  int left = 0, top = 0;             // bleft, btop
  int width = 800, height = 700;     // bwidth, bheight (0 in sysset means 800 / 700)
  bool multimedia = false;           // st1 <> 0; flipped by the browser's option menu
  bool proxyOn = false;              // bprox
  std::string proxyHost;             // proxip (GBK)
  int proxyPort = 80;                // proxport
};

// The one instance; the main window fills it at start (and when settings change).
BrowserShared& BrowserSettings();

// Opens the address in the browser window, reusing the open one.
void OpenInBrowser(const QString& url);
// Shows the browser window with the favourites tree visible.
void ShowFavourites();
