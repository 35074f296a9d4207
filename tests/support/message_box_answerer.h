#pragma once
// Answers the message boxes a test provokes: while it lives, every modal
// QMessageBox that opens is recorded (its text) and answered with the chosen
// button, so code that asks or warns runs through headless.
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

class MessageBoxAnswerer : public QObject {
 public:
  explicit MessageBoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Yes);
  ~MessageBoxAnswerer() override;

  void SetAnswer(QMessageBox::StandardButton answer) { answer_ = answer; }
  // Texts of the boxes answered so far, in order.
  const QStringList& Texts() const { return texts_; }

 private:
  void Poll();

  QMessageBox::StandardButton answer_;
  QStringList texts_;
  QTimer timer_;
};
