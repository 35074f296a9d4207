#pragma once
// The client's application object: errors that reach the top of the
// user-interface thread are written to cust.log (message, space, date-time)
// and nothing is shown.
#include <QApplication>

class ClientApplication : public QApplication {
 public:
  ClientApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
