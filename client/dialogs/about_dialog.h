#pragma once
// 关于本软件: the product and its version, where its program folder and its
// database are, and the libraries it is built on with their licences.
#include <QDialog>

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* owner = nullptr);
};

// Shows the about box modally.
void ShowAboutBox(QWidget* owner);
