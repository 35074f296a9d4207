#include "client/startup/running_client.h"

#include <QLocalServer>
#include <QLocalSocket>

#include "common/platform/single_instance.h"

namespace {
// One request and its answer, each a line.
constexpr char kRequest[] = "front\n";
constexpr char kAnswer[] = "ok\n";
constexpr qint64 kLongestLine = 64;
}  // namespace

QString RunningClientSocket() {
  const std::string folder = SingleInstanceLock::Folder();
  if (folder.empty()) return {};
  return QString::fromStdString(folder) + QStringLiteral("/hkOneCopy.socket");
}

RunningClientListener::RunningClientListener(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
          if (socket->bytesAvailable() > kLongestLine) socket->abort();
          return;
        }
        const QByteArray line = socket->readLine(kLongestLine);
        if (line == kRequest) {
          socket->write(kAnswer);
          socket->flush();
          emit frontRequested();
        }
        socket->disconnectFromServer();
      });
    }
  });
}

bool RunningClientListener::Listen(const QString& socketPath) {
  if (socketPath.isEmpty()) return false;
  QLocalServer::removeServer(socketPath);
  return server_->listen(socketPath);
}

void RunningClientListener::Close() { server_->close(); }

bool BringRunningClientToFront(const QString& socketPath, int timeoutMs) {
  if (socketPath.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kRequest);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(timeoutMs)) return false;
  }
  return socket.readLine(kLongestLine) == kAnswer;
}
