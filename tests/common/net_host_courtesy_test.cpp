// The collector's courtesy toward the hosts it asks: Retry-After in both forms, the
// back-off of a failing host and its recovery, one request at a time per host,
// conditional requests and 304, the User-Agent. Waits are stored as asked and take
// effect scaled by the pace, which is 0 here: the stored waits are what is checked.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "common/core/gbk.h"
#include "common/net/fetch.h"
#include "common/net/host_courtesy.h"
#include "common/util/system.h"
#include "tests/support/fake_server.h"

namespace {

std::string HttpDate(std::time_t t) {
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&t));
  return buf;
}

FakeServer::Reply With(FakeServer::Reply reply, const std::string& name, const std::string& value) {
  reply.headers.emplace(name, value);
  return reply;
}

bool Throws(const std::string& url) {
  try {
    XmlHttpGetBytes(url);
    return false;
  } catch (const std::exception&) {
    return true;
  }
}

class HostCourtesy : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHostCourtesy();
    EnableHostCourtesy(true);
  }
  void TearDown() override {
    EnableHostCourtesy(false);
    ResetHostCourtesy();
  }
  FakeServer server;
};

TEST(HostCourtesyRules, RetryAfterReadsSecondsOrAnHttpDate) {
  const long long now = 1800000000;
  struct Case {
    std::string value;
    long seconds;
  };
  const std::vector<Case> cases = {
      {"120", 120},
      {" 7 ", 7},
      {"0", 0},
      {HttpDate(now + 90), 90},
      {HttpDate(now - 90), 0},         // already past: no wait
      {"99999999999", 4 * 3600},       // at most four hours
      {HttpDate(now + 86400), 4 * 3600},
      {"soon", -1},
      {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(RetryAfterSeconds(c.value, now), c.seconds) << c.value;
}

TEST(HostCourtesyRules, BackoffDoublesFromTheThirdFailureUpToFourHours) {
  const std::vector<std::pair<int, long>> cases = {{1, 0}, {2, 0}, {3, 60}, {4, 120}, {5, 240}, {10, 7680}, {11, 14400},
                                                   {40, 14400}};
  for (const auto& [failures, seconds] : cases) EXPECT_EQ(BackoffSeconds(failures), seconds) << failures;
}

TEST(HostCourtesyRules, HostOfTakesTheLowerCaseNameWithoutPortOrUser) {
  EXPECT_EQ(HostOf("http://News.Example.com:8080/a?b"), "news.example.com");
  EXPECT_EQ(HostOf("https://user:pw@h.example/"), "h.example");
  EXPECT_EQ(HostOf("http://127.0.0.1:9/x"), "127.0.0.1");
  EXPECT_EQ(HostOf("http://[::1]:80/"), "[::1]");
}

TEST_F(HostCourtesy, RetryAfterOf429And503MovesTheHostOutInBothForms) {
  server.Route("/s", With(FakeServer::Status(429), "Retry-After", "120"));
  EXPECT_TRUE(Throws(server.Url("/s")));
  HostReport host = ReportOfHost("127.0.0.1");
  EXPECT_EQ(host.state, "waiting");
  EXPECT_EQ(host.waitSeconds, 120);
  EXPECT_NE(host.detail.find("HTTP 429"), std::string::npos);

  server.Route("/s", With(FakeServer::Status(503), "Retry-After", HttpDate(std::time(nullptr) + 300)));
  EXPECT_TRUE(Throws(server.Url("/s")));
  host = ReportOfHost("127.0.0.1");
  EXPECT_EQ(host.state, "waiting");
  EXPECT_NEAR(host.waitSeconds, 300, 2);
  EXPECT_EQ(host.failures, 0);  // asked to wait, not failing

  // The next answer ends the wait; the notes told the monitor pane each step.
  server.Route("/s", FakeServer::Page("<html>ok</html>"));
  EXPECT_FALSE(Throws(server.Url("/s")));
  EXPECT_EQ(ReportOfHost("127.0.0.1").state, "ok");
  const std::vector<std::string> notes = TakeHostNotes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_NE(notes[2].find("恢复访问"_gbk), std::string::npos);
}

TEST_F(HostCourtesy, AFailingHostIsReportedThenBackedOffLongerEachTimeAndRecovers) {
  // Nobody listens on port 9 of the loopback address: every request fails at once.
  const std::string closed = "http://127.0.0.1:9/feed.xml";
  EXPECT_TRUE(Throws(closed));
  EXPECT_EQ(ReportOfHost("127.0.0.1").state, "ok");  // one failure says nothing yet
  EXPECT_TRUE(Throws(closed));
  EXPECT_EQ(ReportOfHost("127.0.0.1").state, "failing");
  EXPECT_TRUE(Throws(closed));
  HostReport host = ReportOfHost("127.0.0.1");
  EXPECT_EQ(host.state, "backoff");
  EXPECT_EQ(host.waitSeconds, 60);
  EXPECT_TRUE(Throws(closed));  // the wait is scaled to nothing at pace 0: asked again, failed again
  EXPECT_EQ(ReportOfHost("127.0.0.1").waitSeconds, 120);

  const std::vector<HostReport> changed = TakeChangedHosts();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].host, "127.0.0.1");
  EXPECT_EQ(changed[0].state, "backoff");
  EXPECT_NE(changed[0].detail.find("连续4次无法访问"_gbk), std::string::npos);
  EXPECT_TRUE(TakeChangedHosts().empty());

  // The same host answering again (another port, the same host) clears it.
  server.Route("/ok", FakeServer::Page("<html>ok</html>"));
  EXPECT_FALSE(Throws(server.Url("/ok")));
  host = ReportOfHost("127.0.0.1");
  EXPECT_EQ(host.state, "ok");
  EXPECT_EQ(host.failures, 0);
}

TEST_F(HostCourtesy, OneRequestAtATimePerHostAcrossThreads) {
  server.Route("/slow", FakeServer::Delayed(FakeServer::Page("<html>slow</html>"), 150));
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { Throws(server.Url("/slow")); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(server.RequestCount(), 4u);
  EXPECT_EQ(server.MostAtOnce(), 1);
}

TEST_F(HostCourtesy, WithoutCourtesyRequestsOfOneHostOverlap) {
  EnableHostCourtesy(false);
  server.Route("/slow", FakeServer::Delayed(FakeServer::Page("<html>slow</html>"), 300));
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) threads.emplace_back([&] { Throws(server.Url("/slow")); });
  for (std::thread& t : threads) t.join();
  EXPECT_GT(server.MostAtOnce(), 1);  // the server does see overlapping requests
}

TEST_F(HostCourtesy, ConditionalRequestsSendTheValidatorsAndTake304AsNothingNew) {
  FakeServer::Reply fresh = With(FakeServer::Page("<rss/>"), "ETag", "\"v7\"");
  fresh.headers.emplace("Last-Modified", "Sat, 12 Dec 2026 08:00:00 GMT");
  server.RouteSequence("/feed", {fresh, FakeServer::Status(304)});

  const HttpGetResult first = XmlHttpGetAnswer(server.Url("/feed"));
  EXPECT_FALSE(first.NotModified());
  EXPECT_EQ(first.etag, "\"v7\"");
  EXPECT_EQ(first.lastModified, "Sat, 12 Dec 2026 08:00:00 GMT");

  const HttpGetResult second = XmlHttpGetAnswer(server.Url("/feed"), {first.etag, first.lastModified});
  EXPECT_TRUE(second.NotModified());
  EXPECT_TRUE(second.body.empty());

  const std::vector<FakeServer::Request> seen = server.RequestsFor("/feed");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].headers.count("If-None-Match"), 0u);
  EXPECT_EQ(seen[1].headers.find("If-None-Match")->second, "\"v7\"");
  EXPECT_EQ(seen[1].headers.find("If-Modified-Since")->second, "Sat, 12 Dec 2026 08:00:00 GMT");
  EXPECT_EQ(ReportOfHost("127.0.0.1").state, "ok");  // a 304 is an answer
}

TEST_F(HostCourtesy, EveryRequestNamesTheProductAndItsVersion) {
  server.RouteAll(FakeServer::Page(std::string(600, 'x')));
  XmlHttpGetBytes(server.Url("/a"));
  SocketHttpGet(server.Url("/b"), 2000, false, true);
  for (const FakeServer::Request& r : server.Requests()) {
    const auto agent = r.headers.find("User-Agent");
    ASSERT_NE(agent, r.headers.end());
    EXPECT_EQ(agent->second.rfind("Newsdesk-Gleanery/" + ProgramVersion() + " ", 0), 0u) << agent->second;
  }
  EXPECT_EQ(ProductUserAgent().rfind("Newsdesk-Gleanery/" + ProgramVersion(), 0), 0u);
}

}  // namespace
