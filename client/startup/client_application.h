#pragma once
// The client's application object: errors that reach the top of the
// user-interface thread are written to cust.log (message, space, date-time)
// and nothing is shown. The client's connections (the main window's and the
// data module's) end with it.
#include <QApplication>

class ClientApplication : public QApplication {
 public:
  ClientApplication(int& argc, char** argv);
  ~ClientApplication() override;
  bool notify(QObject* receiver, QEvent* event) override;
};
