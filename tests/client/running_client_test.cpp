// A second start of the client knocks on the running client's local socket; the
// running client answers and is asked to bring its window to the front.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "client/startup/running_client.h"

namespace {

// Runs the blocking knock on a thread of its own while this thread serves the
// listener's events; returns what the knock returned.
bool Knock(const QString& path) {
  std::atomic<int> result{-1};
  std::thread second([&] { result = BringRunningClientToFront(path, 3000) ? 1 : 0; });
  QElapsedTimer t;
  t.start();
  while (result < 0 && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  second.join();
  return result == 1;
}

TEST(RunningClient, ASecondStartBringsTheRunningWindowForward) {
  QTemporaryDir dir;
  const QString path = dir.filePath("hkOneCopy.socket");
  RunningClientListener listener;
  int requests = 0;
  QObject::connect(&listener, &RunningClientListener::frontRequested, [&] { ++requests; });
  ASSERT_TRUE(listener.Listen(path));
  EXPECT_TRUE(Knock(path));
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(Knock(path));
  EXPECT_EQ(requests, 2);
  // The socket is the user's own.
  EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
            QFile::Permissions());
}

TEST(RunningClient, OtherTalkOnTheSocketIsIgnored) {
  QTemporaryDir dir;
  const QString path = dir.filePath("hkOneCopy.socket");
  RunningClientListener listener;
  int requests = 0;
  QObject::connect(&listener, &RunningClientListener::frontRequested, [&] { ++requests; });
  ASSERT_TRUE(listener.Listen(path));
  std::atomic<bool> done{false};
  std::thread stranger([&] {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (socket.waitForConnected(3000)) {
      socket.write(QByteArray(4096, 'x'));
      socket.write("show\n");
      socket.waitForBytesWritten(3000);
      socket.waitForDisconnected(3000);
    }
    done = true;
  });
  while (!done) QApplication::processEvents(QEventLoop::AllEvents, 20);
  stranger.join();
  EXPECT_EQ(requests, 0);
  EXPECT_TRUE(Knock(path));  // and the listener still serves the real request
  EXPECT_EQ(requests, 1);
}

TEST(RunningClient, NobodyListeningOrALeftoverSocketFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("hkOneCopy.socket");
  EXPECT_FALSE(Knock(path));
  {
    RunningClientListener crashed;
    ASSERT_TRUE(crashed.Listen(path));
  }
  QFile leftover(path);
  if (!leftover.exists()) ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));  // as a crash would leave it
  EXPECT_FALSE(Knock(path));
  RunningClientListener next;
  int requests = 0;
  QObject::connect(&next, &RunningClientListener::frontRequested, [&] { ++requests; });
  EXPECT_TRUE(next.Listen(path));
  EXPECT_TRUE(Knock(path));
  EXPECT_EQ(requests, 1);
}

TEST(RunningClient, ClosingRemovesTheSocketFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("hkOneCopy.socket");
  RunningClientListener listener;
  ASSERT_TRUE(listener.Listen(path));
  ASSERT_TRUE(QFile::exists(path));
  listener.Close();
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_FALSE(Knock(path));
}

TEST(RunningClient, TheSocketLiesBesideTheSingleInstanceLock) {
  const QString path = RunningClientSocket();
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(path.endsWith("/hkOneCopy.socket"));
  EXPECT_TRUE(QDir(QFileInfo(path).path()).exists());
}

}  // namespace
