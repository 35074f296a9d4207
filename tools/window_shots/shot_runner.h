#pragma once
// Opens windows one after another and photographs the whole screen while each
// is up, including the window manager's frames (the display's root window).
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class ShotRunner {
 public:
  explicit ShotRunner(QString folder);

  // Runs `open` (which may block in a modal loop), waits `settleMs`, saves
  // <folder>/<name>.png, runs `inside` (shots of windows opened from this one),
  // then closes every window that `open` brought up.
  void Shoot(const QString& name, const std::function<void()>& open, const std::function<void()>& inside = {},
             int settleMs = 1500);
  // Saves a picture of the screen as it is now.
  void Save(const QString& name);
  // Clicks the button of that name in the windows of the shot in progress.
  void Click(const char* objectName);
  // The first window of the shot in progress, or null.
  QWidget* Current() const;
  // Lets events run for `ms` milliseconds.
  static void Wait(int ms);

 private:
  QString folder_;
  QList<QList<QPointer<QWidget>>> open_;  // one entry per shot in progress, innermost last
};
