#pragma once
// The built-in browser's box is kept in the session settings and in sysset.
class Connection;
struct ClientSettings;

// A window closed while 100 pixels or smaller in either direction keeps the stored box.
bool KeepsBrowserGeometry(int width, int height);
// When kept: stores left, top, width and height in `settings` and, when `db`
// is given, runs the sysset update (errors ignored).
void SaveBrowserGeometry(ClientSettings& settings, Connection* db, int left, int top, int width, int height);
