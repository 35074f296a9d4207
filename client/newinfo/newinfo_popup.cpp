#include "client/newinfo/newinfo_popup.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "client/newinfo/new_items_window.h"
#include "client/widgets/screen_fit.h"
#include "common/core/gbk.h"

void RefreshNewInfoWindow(TfrmNewinfo* window, const NewInfoRowSource& rows) {
  if (window == nullptr) return;
  std::vector<NewInfoRow> list;
  try {
    list = rows();
  } catch (const std::exception&) {
    return;
  }
  window->RefreshList(list);
}

namespace {
TfrmNewinfo* CreateShown(QWidget* mainWindow, const NewInfoRowSource& rows) {
  auto* window = new TfrmNewinfo();
  const QRect near = mainWindow != nullptr ? mainWindow->frameGeometry() : QRect();
  window->PlaceInCorner(AvailableAreaFor(near));
  window->ShowAndRaise();
  QPointer<TfrmNewinfo> alive(window);
  RefreshNewInfoWindow(window, rows);
  if (!alive || !window->isVisible()) return nullptr;  // the list was empty: it closed itself
  window->raise();
  return window;
}
}  // namespace

TfrmNewinfo* ShowNewInfoPopup(const AlertSettings& alerts, QWidget* mainWindow, const NewInfoRowSource& rows) {
  if (alerts.alertSwitch == "关闭"_gbk) return nullptr;
  if (TfrmNewinfo::Find() != nullptr) return nullptr;  // left as it is, not refreshed
  if (QApplication::activeModalWidget() != nullptr) return nullptr;  // never over a modal dialog
  return CreateShown(mainWindow, rows);
}

TfrmNewinfo* OpenNewInfoWindow(QWidget* mainWindow, const NewInfoRowSource& rows) {
  if (TfrmNewinfo* open = TfrmNewinfo::Find()) {
    QPointer<TfrmNewinfo> alive(open);
    RefreshNewInfoWindow(open, rows);
    if (!alive || !open->isVisible()) return nullptr;
    open->raise();
    return open;
  }
  return CreateShown(mainWindow, rows);
}
