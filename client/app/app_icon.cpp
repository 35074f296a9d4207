#include "client/app/app_icon.h"

// Resources of a static library are registered by name from code that is linked in.
static void RegisterAppIconResource() { Q_INIT_RESOURCE(app_icon); }

QIcon AppIcon() {
  static const QIcon icon = [] {
    RegisterAppIconResource();
    QIcon i;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) i.addFile(QStringLiteral(":/app/icons/newsdesk_%1.png").arg(size));
    return i;
  }();
  return icon;
}
