#include "client/main_window/status_panels.h"

#include <QEvent>
#include <algorithm>
#include <QLayout>

#include "client/widgets/eliding_label.h"

namespace {
constexpr std::array<int, 4> kShares = {400, 350, 250, 200};
// From the most important panel to the least.
constexpr std::array<int, 4> kImportance = {2, 1, 0, 3};
// Room between a panel's text and its neighbours.
constexpr int kPadding = 12;
}  // namespace

std::array<int, 4> StatusPanelWidths(int room, const std::array<int, 4>& needs) {
  room = std::max(room, 0);
  std::array<int, 4> w{};
  int given = 0;
  for (int i = 0; i < 3; ++i) given += w[i] = room * kShares[i] / 1200;
  w[3] = room - given;
  // First what the others have beyond their content, the least important giving first.
  for (int taker : kImportance) {
    for (int k = 3; k >= 0 && w[taker] < needs[taker]; --k) {
      const int giver = kImportance[k];
      if (giver == taker) continue;
      const int spare = std::min(w[giver] - needs[giver], needs[taker] - w[taker]);
      if (spare <= 0) continue;
      w[giver] -= spare;
      w[taker] += spare;
    }
  }
  // Then the less important panels give up their width.
  for (int t = 0; t < 4; ++t) {
    const int taker = kImportance[t];
    for (int k = 3; k > t && w[taker] < needs[taker]; --k) {
      const int giver = kImportance[k];
      const int part = std::min(w[giver], needs[taker] - w[taker]);
      w[giver] -= part;
      w[taker] += part;
    }
  }
  return w;
}

StatusPanels::StatusPanels(QWidget* parent) : QWidget(parent) {
  setObjectName("StatusPanels");
  // The clock keeps the time and gives up the date first.
  const Qt::TextElideMode modes[4] = {Qt::ElideRight, Qt::ElideLeft, Qt::ElideRight, Qt::ElideRight};
  for (int i = 0; i < 4; ++i) {
    panels_[i] = new ElidingLabel(modes[i], this);
    panels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
  }
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

int StatusPanels::Need(int i) const {
  const QLabel* panel = panels_[i];
  // The count panel holds a layout (icon and count label) instead of a text.
  if (panel->layout()) return panel->layout()->sizeHint().width();
  const QString& text = widest_[i].isEmpty() ? panel->text() : widest_[i];
  return text.isEmpty() ? 0 : panel->fontMetrics().horizontalAdvance(text) + kPadding;
}

void StatusPanels::Arrange() {
  std::array<int, 4> needs{};
  for (int i = 0; i < 4; ++i) needs[i] = Need(i);
  const std::array<int, 4> widths = StatusPanelWidths(width(), needs);
  int x = 0;
  for (int i = 0; i < 4; ++i) {
    panels_[i]->setGeometry(x, 0, widths[i], height());
    panels_[i]->setVisible(widths[i] > 0);
    x += widths[i];
  }
}

QSize StatusPanels::sizeHint() const {
  int w = 0, h = 0;
  for (int i = 0; i < 4; ++i) {
    w += Need(i);
    h = std::max(h, panels_[i]->sizeHint().height());
  }
  return {w, h};
}

QSize StatusPanels::minimumSizeHint() const { return {0, sizeHint().height()}; }

// A panel's text or content changed (its geometry update asks this strip for a layout).
bool StatusPanels::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) Arrange();
  return QWidget::event(event);
}

void StatusPanels::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange();
}
