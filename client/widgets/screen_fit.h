#pragma once
// Every window of the client opens inside the available area of its screen
// (the screen less panels and docks), whatever box was saved for it or asked
// for by its code.
#include <QMargins>
#include <QRect>

class QWidget;

// The frame box moved, and shrunk where it is larger than the area, so that it
// lies inside `area`. A box that already does is returned as it is.
QRect FitInside(const QRect& frame, const QRect& area);

// The available area of the screen that holds most of `frame` (the primary
// screen when none does).
QRect AvailableAreaFor(const QRect& frame);

// Places the top-level window `w` inside the available area, frame included,
// moving and if need be shrinking it. Maximised and full-screen windows are left
// alone. Before the window manager has framed the window, its frame is estimated.
void KeepInsideScreen(QWidget* w);

// Places a top-level window at a remembered box: `box` holds the position of
// its frame and the size inside the frame (QWidget::pos() and size()), kept
// inside the available area.
void PlaceWindow(QWidget* w, const QRect& box);

// Makes every top-level window of the application that is shown from now on
// open inside the available area, dialogs wide enough for their title.
void KeepWindowsOnScreen();
