/*
 * Answers modal message boxes by polling: every 20 ms the timer scans the top-level widgets,
 * records each visible QMessageBox's text and clicks a button, so it acts only while an event loop
 * runs.
 */
#include "tests/support/message_box_answerer.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>

MessageBoxAnswerer::MessageBoxAnswerer(QMessageBox::StandardButton answer) : answer_(answer) {
  connect(&timer_, &QTimer::timeout, this, &MessageBoxAnswerer::Poll);
  timer_.start(20);
}

MessageBoxAnswerer::~MessageBoxAnswerer() { timer_.stop(); }

void MessageBoxAnswerer::Poll() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box || !box->isVisible()) continue;
    texts_ << box->text();
    QAbstractButton* button = box->button(answer_);
    // When the box lacks the chosen button, its default button and then its first button stand in;
    // a box with none is closed.
    if (!button) button = box->defaultButton();
    if (!button && !box->buttons().isEmpty()) button = box->buttons().first();
    if (button) button->click();
    else box->close();
  }
}
