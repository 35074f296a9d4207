// The built collector with a pace above 0, so that the collection interval counts:
// each source and subscribed page is asked at most once per interval, conditionally
// after its first answer, and the interval holds when the collector is restarted
// (it starts from the stamps in the store). At pace p the interval of 15 minutes
// lasts 900·p seconds (and a second more); the checks are lower bounds only, which a slow machine
// cannot break.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/util/system.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_program_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string BuiltCollector() {
  std::string built = NEWSDESK_BUILT_DB;  // <build>/data/news.mdb
  return built.substr(0, built.size() - std::string("data/news.mdb").size()) + "collector/gleanery";
}

const char* const kFeed =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>t</title>"
    "<item><title>暴雨来袭 城区积水</title><link>http://n.example/1.html</link></item></channel></rss>";

FakeServer::Reply FeedWithETag() {
  FakeServer::Reply reply = FakeServer::Page(kFeed, "UTF-8");
  reply.contentType = "application/rss+xml";
  reply.headers.emplace("ETag", "\"v1\"");
  return reply;
}

class PoliteGleanery : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(BuiltCollector())) GTEST_SKIP() << "gleanery is not built";
    PointAllServicesAt(server, folder.Path());
    Connection db(folder.DbPath());
    for (const char* table : {"newstab", "blogstab", "keystrings", "websource", "orderpage", "filterstring"})
      db.Execute(std::string("delete from ") + table);
    db.Execute("update searchsource set isvalid=false");
    db.Execute("update sysset set news=false,blog=false,bbs=false,tieba=false,weibo=false,days=30,cjjg=15");
    db.Execute("insert into clstab(cls) values('c')");
    const int cls = db.Open("select max(clsid) as m from clstab")["m"].AsInt();
    db.Execute("insert into keystrings(keyword,clsid,isvalid,source) values(" + Q("暴雨"_gbk) + "," +
               std::to_string(cls) + ",true," + Q("默认"_gbk) + ")");
    db.Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid) values('feed'," +
               Q(server.Url("/feed.xml")) + "," + Q("新闻"_gbk) + ",1," + Q("默认"_gbk) + ",true)");
    db.Execute("insert into ordertop(topname,iord) values('col',2)");
    const int top = db.Open("select max(id) as m from ordertop")["m"].AsInt();
    db.Execute("insert into orderpage(webname,website,topid,isvalid,cjfs) values('page'," + Q(server.Url("/page.xml")) +
               "," + std::to_string(top) + ",true," + Q("极速采集"_gbk) + ")");
    server.RouteSequence("/feed.xml", {FeedWithETag(), FakeServer::Status(304)});
    server.Route("/page.xml", FeedWithETag());
  }
  void TearDown() override { Stop(); }

  void Start(const char* pace) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NEWSDESK_HOME", QString::fromStdString(folder.Path()));
    env.insert("NEWSDESK_PACE", pace);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    gleanery.setProcessEnvironment(env);
    gleanery.start(QString::fromStdString(BuiltCollector()), {});
    ASSERT_TRUE(gleanery.waitForStarted(10000));
  }
  void Stop() {
    if (gleanery.state() == QProcess::NotRunning) return;
    gleanery.kill();
    gleanery.waitForFinished(10000);
  }
  TempProgramFolder folder;
  FakeServer server;
  QProcess gleanery;
};

TEST_F(PoliteGleanery, EachSourceAtMostOncePerIntervalAndConditionallyAfterItsFirstAnswer) {
  // Pace 0.003: the interval lasts 3.7 s (and the 5 s start 15 ms).
  const auto started = Clock::now();
  Start("0.003");
  const auto until = started + std::chrono::seconds(20);
  while (Clock::now() < until &&
         (server.RequestsFor("/feed.xml").size() < 3 || server.RequestsFor("/page.xml").size() < 3))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto elapsed = std::chrono::duration<double>(Clock::now() - started).count();
  Stop();

  // Three requests of each need two whole intervals between them.
  for (const char* path : {"/feed.xml", "/page.xml"}) {
    const std::vector<FakeServer::Request> seen = server.RequestsFor(path);
    ASSERT_GE(seen.size(), 3u) << path;
    EXPECT_EQ(seen[0].headers.count("If-None-Match"), 0u) << path;  // the first of this process
    for (std::size_t i = 1; i < seen.size(); ++i)
      EXPECT_EQ(seen[i].headers.find("If-None-Match")->second, "\"v1\"") << path;
    for (const auto& r : seen)
      EXPECT_EQ(r.headers.find("User-Agent")->second.rfind("Newsdesk-Gleanery/" + ProgramVersion(), 0), 0u);
  }
  EXPECT_GE(elapsed, 2 * 2.7);
  Connection db(folder.DbPath());
  EXPECT_EQ(db.Open("select count(*) as n from newstab")["n"].AsInt(), 1);
  EXPECT_EQ(db.Open("select etag from websource")["etag"].AsString(), "\"v1\"");
  EXPECT_EQ(db.Open("select etag from orderpage")["etag"].AsString(), "\"v1\"");
}

TEST_F(PoliteGleanery, TheIntervalHoldsAcrossARestart) {
  // Pace 0.03: the interval lasts 27 s.
  Start("0.03");
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < until &&
         (server.RequestsFor("/feed.xml").empty() || server.RequestsFor("/page.xml").empty()))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(server.RequestsFor("/feed.xml").size(), 1u);
  ASSERT_EQ(server.RequestsFor("/page.xml").size(), 1u);
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the stamps are written after each read
  Stop();

  // What a user does after every change: the client restarts the collector.
  Start("0.03");
  std::this_thread::sleep_for(std::chrono::seconds(4));
  Stop();
  EXPECT_EQ(server.RequestsFor("/feed.xml").size(), 1u);
  EXPECT_EQ(server.RequestsFor("/page.xml").size(), 1u);

  // Once the stamps are older than the interval, the next collector asks again.
  {
    Connection db(folder.DbPath());
    db.Execute("update websource set cjdt=#2000-01-01 00:00:00#");
    db.Execute("update orderpage set cjdt=#2000-01-01 00:00:00#");
  }
  Start("0.03");
  const auto again = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < again &&
         (server.RequestsFor("/feed.xml").size() < 2 || server.RequestsFor("/page.xml").size() < 2))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Stop();
  EXPECT_EQ(server.RequestsFor("/feed.xml").size(), 2u);
  EXPECT_EQ(server.RequestsFor("/page.xml").size(), 2u);
}

}  // namespace
