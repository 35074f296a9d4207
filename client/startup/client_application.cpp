#include "client/startup/client_application.h"

#include "client/app/app_context.h"
#include "client/app/cust_log.h"

ClientApplication::ClientApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// The connections are held where every window reaches them, for the whole run;
// the run ends here. Left open, they would be closed only while the program's
// statics go, and the store's own statics (what it keeps per connection, which
// a closing connection clears) may have gone by then.
ClientApplication::~ClientApplication() { CloseAllConnections(); }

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
