#pragma once
// The Enter key of an input control moves the focus on (to the next control, or to a
// chosen one) instead of pressing the dialog's default button.
#include <QObject>

class QWidget;

void EnterMovesOn(QWidget* control, QWidget* target = nullptr);
