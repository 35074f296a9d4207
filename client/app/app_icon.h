#pragma once
// The client's picture: window icons, the task bar and the tray icon.
#include <QIcon>

// The icon in every size it ships in (never null).
QIcon AppIcon();
