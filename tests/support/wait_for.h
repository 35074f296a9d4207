#pragma once
// Runs the event loop until `done` says so or `ms` milliseconds have passed.
#include <QApplication>
#include <QElapsedTimer>
#include <functional>

inline bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}
