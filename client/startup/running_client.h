#pragma once
// The running client keeps a local socket open beside its single-instance lock.
// A second start knocks on it so that the running client brings its window to
// the front before the second one shows its message and ends.
#include <QObject>
#include <QString>

class QLocalServer;

// The socket of the client: "hkOneCopy.socket" in the user's own lock folder.
QString RunningClientSocket();

class RunningClientListener : public QObject {
  Q_OBJECT
 public:
  explicit RunningClientListener(QObject* parent = nullptr);
  // Listens at `socketPath`, open to this user only. A socket file left behind
  // by a client that ended abruptly is replaced (only the holder of the lock
  // listens). False when listening fails.
  bool Listen(const QString& socketPath);
  // Stops listening and removes the socket file (also done on destruction).
  void Close();

 signals:
  // A second start asked for the window.
  void frontRequested();

 private:
  QLocalServer* server_;
};

// Asks the client listening at `socketPath` to bring its window to the front;
// true when it confirmed within `timeoutMs`. Blocks the calling thread.
bool BringRunningClientToFront(const QString& socketPath, int timeoutMs = 2000);
