#include "client/widgets/enter_moves_on.h"

#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

class EnterFilter : public QObject {
 public:
  EnterFilter(QWidget* control, QWidget* target) : QObject(control), control_(control), target_(target) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if (target_)
      target_->setFocus();
    else if (QWidget* next = control_->nextInFocusChain())
      next->setFocus();
    return true;
  }

 private:
  QWidget* control_;
  QPointer<QWidget> target_;
};

}  // namespace

void EnterMovesOn(QWidget* control, QWidget* target) { control->installEventFilter(new EnterFilter(control, target)); }
