#pragma once
// The client's own browser window "Vesko新闻浏览器" (Tfrmbrowser): at most one
// exists; links and the favourites open in it. It works on the main connection
// (MainConnection) and the session settings (Settings(): bleft, btop, bwidth,
// bheight, multimedia, bprox, proxip, proxport), writing the geometry back on close.
#include <QString>

class Tfrmbrowser;

// Opens the address in the browser window, reusing the open one.
void OpenInBrowser(const QString& url);
// Shows the browser window with the favourites tree visible.
void ShowFavourites();
// The open browser window, or nullptr.
Tfrmbrowser* OpenBrowserWindow();
