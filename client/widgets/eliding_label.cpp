#include "client/widgets/eliding_label.h"

#include <QPainter>
#include <QStyle>

ElidingLabel::ElidingLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {}

QSize ElidingLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

QString ElidingLabel::ShownText() const {
  return fontMetrics().elidedText(text(), mode_, contentsRect().width() - 2 * margin());
}

void ElidingLabel::paintEvent(QPaintEvent* event) {
  const QString shown = ShownText();
  if (shown == text() || text().isEmpty()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                        isEnabled(), shown, foregroundRole());
}
