#pragma once
// Opening the pop-up list of unread items from the main window.
#include <functional>
#include <vector>

#include "client/newinfo/new_item_watch.h"

class QWidget;
class TfrmNewinfo;

// Reads the rows of the list; may throw (a failing read leaves the list as it was).
using NewInfoRowSource = std::function<std::vector<NewInfoRow>()>;

// The tick's alert (ShowNewInfoPopup): nothing while alerts are closed, while a
// pop-up window is open or while a modal dialog is open; otherwise creates one in
// the bottom right corner of the screen area near `mainWindow`, shows, fills and
// raises it. Returns the new window or null.
TfrmNewinfo* ShowNewInfoPopup(const AlertSettings& alerts, QWidget* mainWindow, const NewInfoRowSource& rows);

// "打开新消息窗口" (after its own count found unread items): refreshes and raises the
// open window, or opens one as above, whatever the alert switch.
TfrmNewinfo* OpenNewInfoWindow(QWidget* mainWindow, const NewInfoRowSource& rows);

// Refills the window's list from the source; a failing read keeps the list.
void RefreshNewInfoWindow(TfrmNewinfo* window, const NewInfoRowSource& rows);
