#include "client/widgets/screen_fit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "client/widgets/title_room.h"

QRect FitInside(const QRect& frame, const QRect& area) {
  if (area.isEmpty()) return frame;
  const int width = std::min(frame.width(), area.width());
  const int height = std::min(frame.height(), area.height());
  const int left = std::clamp(frame.left(), area.left(), area.left() + area.width() - width);
  const int top = std::clamp(frame.top(), area.top(), area.top() + area.height() - height);
  return QRect(left, top, width, height);
}

QRect AvailableAreaFor(const QRect& frame) {
  QScreen* best = nullptr;
  int bestShare = 0;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect common = s->geometry().intersected(frame);
    const int share = common.isEmpty() ? 0 : common.width() * common.height();
    if (share > bestShare) {
      bestShare = share;
      best = s;
    }
  }
  if (best == nullptr) best = QGuiApplication::screenAt(frame.center());
  if (best == nullptr) best = QGuiApplication::primaryScreen();
  return best ? best->availableGeometry() : QRect();
}

namespace {

// The frame the window manager put around the last framed window: the guess for
// a window that is not framed yet.
QMargins& LastFrame() {
  static QMargins frame(4, 28, 4, 4);
  return frame;
}

QMargins FrameOf(const QWidget* w) {
  if (w->windowFlags() & Qt::FramelessWindowHint) return {};
  const QRect outer = w->frameGeometry();
  const QRect inner = w->geometry();
  const QMargins known(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
  if (!known.isNull()) {
    LastFrame() = known;
    return known;
  }
  return LastFrame();
}

// A window the window manager has not framed yet: its position is that of the
// frame to come (QWidget::move), its size that of the inside.
void KeepUnframedInside(QWidget* w) {
  const QMargins margins = FrameOf(w);
  const QRect frame(w->pos(), w->size().grownBy(margins));
  const QRect fitted = FitInside(frame, AvailableAreaFor(frame));
  if (fitted == frame) return;
  const QSize inner = fitted.size().shrunkBy(margins);
  if (inner != w->size()) w->resize(inner.expandedTo(w->minimumSize()));
  w->move(fitted.topLeft());
}

bool IsPlacedWindow(const QWidget* w) {
  if (!w->isWindow()) return false;
  switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
    case Qt::SubWindow:
      return false;
    default:
      return true;
  }
}

class OnScreenKeeper : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!IsPlacedWindow(w)) return false;
    // A window placed by its code is checked before it is mapped, with an
    // estimated frame; one left to the window manager's placement is not moved
    // then. Once the window manager has framed it, every window is checked again
    // with its real frame.
    GiveTitleRoom(w);
    if (w->testAttribute(Qt::WA_Moved)) KeepUnframedInside(w);
    QPointer<QWidget> later(w);
    QTimer::singleShot(300, w, [later] {
      if (!later || !later->isVisible()) return;
      GiveTitleRoom(later);  // message boxes fix their size when they show
      KeepInsideScreen(later);
    });
    return false;
  }
};

}  // namespace

void KeepInsideScreen(QWidget* w) {
  if (w == nullptr || w->isMaximized() || w->isFullScreen() || w->isMinimized()) return;
  const QMargins margins = FrameOf(w);
  const QRect frame = w->geometry().marginsAdded(margins);
  const QRect fitted = FitInside(frame, AvailableAreaFor(frame));
  if (fitted == frame) return;
  const QSize inner = fitted.marginsRemoved(margins).size();
  if (inner != w->size()) w->resize(inner.expandedTo(w->minimumSize()));
  w->move(fitted.topLeft());  // the position of a window is that of its frame
}

void PlaceWindow(QWidget* w, const QRect& box) {
  w->resize(box.size());
  w->move(box.topLeft());
  if (w->isVisible())
    KeepInsideScreen(w);
  else
    KeepUnframedInside(w);
}

void KeepWindowsOnScreen() {
  static OnScreenKeeper* keeper = [] {
    auto* k = new OnScreenKeeper(qApp);
    qApp->installEventFilter(k);
    return k;
  }();
  (void)keeper;
}
