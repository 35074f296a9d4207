/*
 * Stores the browser window's box only when both sides exceed 100 pixels. It is written first to
 * the session settings and then, when a connection is given, as an update of sysset with no where
 * clause; a database error is swallowed and leaves the settings already changed.
 */
#include "client/browser/browser_geometry.h"

#include <exception>
#include <string>

#include "client/app/client_settings.h"
#include "common/store/connection.h"

// 101x101 is kept; 100x500 and 500x100 are not.
bool KeepsBrowserGeometry(int width, int height) { return width > 100 && height > 100; }

void SaveBrowserGeometry(ClientSettings& settings, Connection* db, int left, int top, int width, int height) {
  if (!KeepsBrowserGeometry(width, height)) return;
  settings.bleft = left;
  settings.btop = top;
  settings.bwidth = width;
  settings.bheight = height;
  if (!db) return;
  try {
    db->Execute("update sysset set bleft=" + std::to_string(left) + ",btop=" + std::to_string(top) +
                ",bwidth=" + std::to_string(width) + ",bheight=" + std::to_string(height));
  } catch (const std::exception&) {
  }
}
