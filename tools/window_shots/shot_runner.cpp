/*
 * Takes screenshots of windows as they open and keeps a stack in `open_` with one list of windows
 * per shot in progress. `Shoot` notes the visible windows and arms a timer, then calls `open`.
 * When the timer fires it finds the new windows, saves the screen, pushes them and runs `inside`.
 * It then pops them and closes them. `Click` and `Current` only look at the innermost list, so
 * they work only inside an `inside` callback.
 */
#include "tools/window_shots/shot_runner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>

namespace {

// Popups, tooltips and the desktop are skipped so that menus and hover tips are not counted as
// opened windows.
QList<QWidget*> VisibleWindows() {
  QList<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = w->windowType();
    if (!w->isVisible() || type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
    out << w;
  }
  return out;
}

void CloseWindow(QWidget* w) {
  // Rejecting a dialog ends its exec loop, so a blocked `open` can return.
  if (auto* dialog = qobject_cast<QDialog*>(w))
    dialog->reject();
  else
    w->close();
}

}  // namespace

ShotRunner::ShotRunner(QString folder) : folder_(std::move(folder)) {}

void ShotRunner::Wait(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

void ShotRunner::Save(const QString& name) {
  // Window id 0 grabs the whole root window, including the window-manager frames.
  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  const QString path = folder_ + "/" + name + ".png";
  std::printf("%s %s\n", screen.save(path) ? "saved" : "could not save", qPrintable(path));
  std::fflush(stdout);
}

void ShotRunner::Click(const char* objectName) {
  if (open_.isEmpty()) return;
  for (const QPointer<QWidget>& w : open_.last()) {
    if (!w) continue;
    if (auto* b = w->findChild<QAbstractButton*>(objectName)) {
      b->click();
      return;
    }
  }
  std::printf("no button %s\n", objectName);
}

QWidget* ShotRunner::Current() const {
  if (open_.isEmpty() || open_.last().isEmpty()) return nullptr;
  return open_.last().first();
}

void ShotRunner::Shoot(const QString& name, const std::function<void()>& open, const std::function<void()>& inside,
                       int settleMs) {
  const QList<QWidget*> before = VisibleWindows();
  bool done = false;
  // The timer is armed before `open` because `open` may block in a modal loop, and the timer then
  // fires inside that loop. Capturing by reference holds because `Shoot` spins below until `done`
  // is set.
  QTimer::singleShot(settleMs, qApp, [&] {
    QList<QPointer<QWidget>> opened;
    for (QWidget* w : VisibleWindows())
      if (!before.contains(w)) opened << w;
    // Adds the active modal widget even if it was already visible before the shot.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && !opened.contains(modal)) opened << modal;
    if (opened.isEmpty()) std::printf("%s: no window opened\n", qPrintable(name));
    Save(name);
    open_.append(opened);
    if (inside) inside();
    open_.removeLast();
    // Closes in reverse, newest first.
    for (auto it = opened.rbegin(); it != opened.rend(); ++it)
      if (*it) CloseWindow(*it);
    done = true;
  });
  open();
  while (!done) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  Wait(1200);  // closing fades end
}
