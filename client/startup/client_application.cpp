#include "client/startup/client_application.h"

#include "client/app/cust_log.h"

ClientApplication::ClientApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ClientApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    LogUnhandled(e.what());
  } catch (...) {
    LogUnhandled("unknown error");
  }
  return false;
}
