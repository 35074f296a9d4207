// What a run of the collector leaves to the next: the client restarts it after every
// change the user makes. A host that asked to be left alone, or keeps failing, stays
// so; a keyword searched just now waits for its interval while one added just now is
// searched at once.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "collector/app/host_states.h"
#include "common/net/fetch.h"
#include "common/net/host_courtesy.h"
#include "common/platform/clock.h"
#include "common/util/collect_state.h"
#include "tests/collector/line_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Throws(const std::string& url) {
  try {
    XmlHttpGetBytes(url);
    return false;
  } catch (const std::exception&) {
    return true;
  }
}

class HostsAcrossRestarts : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    db->Execute("delete from collectstate");
    ResetHostCourtesy();
    EnableHostCourtesy(true);
  }
  void TearDown() override {
    EnableHostCourtesy(false);
    ResetHostCourtesy();
    LineTest::TearDown();
  }
  // The end of one run and the start of the next: what the host rows keep.
  void Restart() {
    PublishHostStates(*db);
    ResetHostCourtesy();
    RestoreHostStates(*db);
  }
};

TEST_F(HostsAcrossRestarts, ATroubledHostIsTakenBackAsItWasLeft) {
  const std::string closed = "http://localhost:9/feed.xml";  // nobody listens there
  server.Route("/busy", [] {
    FakeServer::Reply r = FakeServer::Status(429);
    r.headers.emplace("Retry-After", "600");
    return r;
  }());
  struct Case {
    const char* what;
    std::string url;
    int requests;
    const char* state;
    int failures;
    long wait;
  } cases[] = {
      {"asked to come back later", server.Url("/busy"), 1, "waiting", 0, 600},
      {"failing, not yet backed off", closed, 2, "failing", 2, 0},
      {"backed off", closed, 4, "backoff", 4, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db->Execute("delete from collectstate");
    ResetHostCourtesy();
    for (int i = 0; i < c.requests; ++i) EXPECT_TRUE(Throws(c.url));
    const HostReport before = ReportOfHost(HostOf(c.url));
    Restart();
    const HostReport after = ReportOfHost(HostOf(c.url));
    EXPECT_EQ(after.state, c.state);
    EXPECT_EQ(after.failures, c.failures);
    EXPECT_EQ(after.waitSeconds, c.wait);
    EXPECT_EQ(after.detail, before.detail);
    EXPECT_EQ(FormatDateTimeFull(after.waitBegan), FormatDateTimeFull(before.waitBegan));
  }
  // The failures go on counting where the earlier run left them: a third one in a
  // row, the first of the new run, backs the host off.
  db->Execute("delete from collectstate");
  ResetHostCourtesy();
  EXPECT_TRUE(Throws(closed));
  EXPECT_TRUE(Throws(closed));
  Restart();
  EXPECT_TRUE(Throws(closed));
  EXPECT_EQ(ReportOfHost("localhost").state, "backoff");
  EXPECT_EQ(ReportOfHost("localhost").waitSeconds, 60);
}

TEST_F(HostsAcrossRestarts, AHostThatAnswersAgainIsNoLongerTakenBack) {
  server.RouteSequence("/s", {FakeServer::Status(503), FakeServer::Status(503), FakeServer::Page("<html>ok</html>")});
  EXPECT_TRUE(Throws(server.Url("/s")));
  EXPECT_TRUE(Throws(server.Url("/s")));
  PublishHostStates(*db);
  EXPECT_FALSE(Throws(server.Url("/s")));
  Restart();
  CollectState row;
  ASSERT_TRUE(ReadCollectState(*db, "host", "127.0.0.1", row));
  EXPECT_EQ(row.state, "ok");
  EXPECT_EQ(ReportOfHost("127.0.0.1").failures, 0);
}

// The built collector, restarted, at pace 0.03: the interval of 60 minutes and the
// Retry-After of an hour each last 108 s, far beyond the test's few seconds, so the
// checks hold on a slow machine too.
class RestartedGleanery : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    ClearFixedNow();  // the child process lives on the real clock
    for (const char* table : {"websource", "orderpage", "collectstate"}) db->Execute(std::string("delete from ") + table);
    db->Execute("update searchsource set isvalid=false");
    db->Execute("update sysset set news=true,blog=false,bbs=false,tieba=false,weibo=false,days=30,cjjg=60");
  }
  void TearDown() override {
    Stop();
    LineTest::TearDown();
  }
  void Start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NEWSDESK_HOME", QString::fromStdString(folder.Path()));
    env.insert("NEWSDESK_PACE", "0.03");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProgram(GLEANERY_BINARY);
    process.start();
    ASSERT_TRUE(process.waitForStarted(5000));
  }
  void Stop() {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(5000);
  }
  // The 360 searches of a keyword so far.
  std::size_t Searches(const std::string& utf8Keyword) {
    std::size_t n = 0;
    for (const FakeServer::Request& r : server.RequestsFor("/ns"))
      n += r.Param("q") == utf8Keyword ? 1 : 0;
    return n;
  }
  // Waits (at most 30 s) until `done` holds.
  template <typename Done>
  bool WaitFor(Done done) {
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (!done() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
  }
  QProcess process;
};

TEST_F(RestartedGleanery, KeepsTheKeywordIntervalAndLeavesAWaitingHostAlone) {
  AddKeyword("苹果"_gbk, "系统内置,默认"_gbk);
  FakeServer::Reply later = FakeServer::Status(429);
  later.headers.emplace("Retry-After", "3600");
  server.Route("/feed.xml", later);
  // Another host name for the same server: the host left alone is not the engines'.
  const std::string feed = "http://localhost:" + std::to_string(server.Port()) + "/feed.xml";
  db->Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid) values('feed'," + Q(feed) +
              "," + Q("新闻"_gbk) + ",1," + Q("默认"_gbk) + ",true)");
  db.reset();  // the child writes; the test reads on fresh connections

  Start();
  ASSERT_TRUE(WaitFor([&] { return Searches("苹果") >= 1 && server.RequestsFor("/feed.xml").size() >= 1; }));
  // The keyword's stamp and the host's row are written within a second or two.
  ASSERT_TRUE(WaitFor([&] {
    Connection check(folder.DbPath());
    return !check.Open("select cjdt1 from keystrings where cjdt1 is not null").Eof() &&
           !check.Open("select waitsecs from collectstate where kind='host' and name='localhost' and waitsecs=3600").Eof();
  }));
  Stop();

  // The user adds a keyword; the client restarts the collector. The source itself is
  // due again (its stamp put back), so only the host's wait keeps it from being asked.
  {
    Connection change(folder.DbPath());
    change.Execute("update websource set cjdt=#2000-01-01 00:00:00#");
    db = std::make_unique<Connection>(folder.DbPath());
    AddKeyword("香蕉"_gbk, "系统内置,默认"_gbk);
    db.reset();
  }
  const std::size_t feedAsked = server.RequestsFor("/feed.xml").size();
  const std::size_t appleSearched = Searches("苹果");
  Start();
  ASSERT_TRUE(WaitFor([&] { return Searches("香蕉") >= 1; }));  // the new keyword at once
  std::this_thread::sleep_for(std::chrono::seconds(2));        // time enough for more, were they due
  Stop();
  EXPECT_EQ(Searches("苹果"), appleSearched);                     // inside its interval
  EXPECT_EQ(server.RequestsFor("/feed.xml").size(), feedAsked);  // the host asked for an hour
}

TEST_F(RestartedGleanery, ARunCutInTheMiddleOfAKeywordAsksOnlyTheEnginesThatHadNotAnswered) {
  // The earlier run had the keyword searched by 360 just now and was ended before the
  // other engines and the keyword's stamp: the next run asks Baidu, not 360 again.
  const KeywordRow k = AddKeyword("苹果"_gbk);
  db->Execute("insert into enginestamps(keyid,engine,dt) values(" + std::to_string(k.id) + ",'36NS'," + JetDate(Now()) +
              ")");
  db.reset();
  Start();
  const auto baidu = [&] {
    for (const FakeServer::Request& r : server.RequestsFor("/ns"))
      if (r.Param("word") == "苹果") return true;
    return false;
  };
  const auto stamped = [&] {
    Connection check(folder.DbPath());
    return !check.Open("select cjdt1 from keystrings where cjdt1 is not null").Eof();
  };
  EXPECT_TRUE(WaitFor([&] { return baidu() && stamped(); }));  // the keyword done
  Stop();
  EXPECT_EQ(Searches("苹果"), 0u);  // 360's own address
}

}  // namespace
