#include "client/widgets/title_room.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

int TitleRoomWidth(const QString& title) {
  // Title bars use a bold face of about the application's size; the frame's icon
  // and its three buttons take some 130 pixels.
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title) * 11 / 10 + 130;
}

void GiveTitleRoom(QWidget* w) {
  if (w == nullptr || !w->isWindow() || w->windowType() != Qt::Dialog || w->isMaximized()) return;
  const QString title = w->windowTitle().isEmpty() ? QGuiApplication::applicationDisplayName() : w->windowTitle();
  int need = TitleRoomWidth(title);
  if (const QScreen* screen = w->screen()) need = std::min(need, screen->availableGeometry().width() * 9 / 10);
  if (w->width() >= need) return;
  if (w->minimumWidth() == w->maximumWidth())
    w->setFixedWidth(need);
  else
    w->resize(std::max(need, w->minimumWidth()), w->height());
}
