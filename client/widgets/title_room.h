#pragma once
// A dialog is wide enough for the window manager to show its whole title beside
// the frame's buttons ("批量修改关键词启用状态", not "批量修改…用状态").
class QString;
class QWidget;

// The inner width a window needs for `title`, with room for the frame's icon and buttons.
int TitleRoomWidth(const QString& title);
// Widens the dialog `w` to TitleRoomWidth of its title (the application's name
// when it has none), within its screen; other windows are left alone.
void GiveTitleRoom(QWidget* w);
