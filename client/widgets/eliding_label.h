#pragma once
// A label that, when its text is wider than the label, draws it shortened with an
// ellipsis at the chosen end (the whole text stays in text() and in the hint). It
// asks for no minimum width, so layouts may give it less than its text.
#include <QLabel>

class ElidingLabel : public QLabel {
 public:
  explicit ElidingLabel(Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);
  QSize minimumSizeHint() const override;
  // The text as drawn in the label's present width.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::TextElideMode mode_;
};
