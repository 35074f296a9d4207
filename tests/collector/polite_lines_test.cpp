// What the source line tells the user about sources that bring nothing: a host that
// cannot be reached (in the pane and, through collectstate, to the client), entries
// older than the days kept, a group no keyword collects from; and the conditional
// request of a source's address after its first answer in this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "collector/app/collector_state.h"
#include "collector/app/host_states.h"
#include "collector/lines/line_thread.h"
#include "collector/lines/source_validators.h"
#include "collector/lines/web_line.h"
#include "common/core/gbk.h"
#include "common/net/host_courtesy.h"
#include "common/util/collect_state.h"
#include "tests/collector/line_fixture.h"
#include "tests/collector/web_line_pass.h"

namespace {

// Two entries of 2026-12-12 and one of 2026-10-01, all naming the keyword.
const char* const kFeed =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>t</title>"
    "<item><title>暴雨来袭 城区积水</title><link>http://n.example/1.html</link>"
    "<pubDate>Sat, 12 Dec 2026 02:00:00 GMT</pubDate></item>"
    "<item><title>暴雨过后 道路恢复</title><link>http://n.example/2.html</link>"
    "<pubDate>Sat, 12 Dec 2026 03:00:00 GMT</pubDate></item>"
    "<item><title>暴雨旧闻</title><link>http://n.example/old.html</link>"
    "<pubDate>Thu, 01 Oct 2026 03:00:00 GMT</pubDate></item>"
    "</channel></rss>";

class PoliteLines : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    settings.days = 30;
    Apply();
    db->Execute("delete from websource");
    db->Execute("delete from collectstate");
    ResetHostCourtesy();
    ForgetAskedRows();
    EnableHostCourtesy(true);
  }
  void TearDown() override {
    EnableHostCourtesy(false);
    ResetHostCourtesy();
    LineTest::TearDown();
  }
  void AddSource(const std::string& name, const std::string& address, const std::string& group) {
    db->Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid) values(" + Q(name) + "," +
                Q(address) + "," + Q("新闻"_gbk) + ",1," + Q(group) + ",true)");
  }
  // One pass of the line with monitoring on; the lines of its pane.
  std::vector<std::string> RunOnePass() { return RunWebLinePass(); }
  int Items() { return db->Open("select count(*) as n from newstab")["n"].AsInt(); }
  static bool Has(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
};

TEST_F(PoliteLines, ThePaneSaysWhatKeptASourceSilent) {
  AddKeyword("暴雨"_gbk, "系统内置,默认"_gbk);
  server.Route("/feed.xml", FakeServer::Page(kFeed, "UTF-8"));
  AddSource("滨江晚报"_gbk, server.Url("/feed.xml"), "默认"_gbk);
  AddSource("外媒"_gbk, server.Url("/feed.xml"), "外文"_gbk);  // no keyword names 外文
  AddSource("关站"_gbk, "http://localhost:9/feed.xml", "默认"_gbk);  // nobody listens there

  const std::vector<std::string> pane = RunOnePass();
  EXPECT_TRUE(Has(pane, "滨江晚报(快速采集):1条早于30天前，超出保存天数，未采集"_gbk));
  EXPECT_TRUE(Has(pane, "外媒:没有关键词的采集来源包含分组“外文”，找到的文章不会保存"_gbk));
  EXPECT_FALSE(Has(pane, "滨江晚报:没有关键词"_gbk));
  EXPECT_TRUE(Has(pane, "网站localhost无法访问（连续2次）"_gbk));
  EXPECT_TRUE(Has(pane, "网站localhost连续3次无法访问，暂停访问60秒"_gbk));
  EXPECT_EQ(Items(), 2);

  // The client learns it from collectstate: the source's first reading, the host.
  const std::string id = std::to_string(db->Open("select id from websource where webname=" + Q("滨江晚报"_gbk))["id"].AsInt());
  CollectState first;
  ASSERT_TRUE(ReadCollectState(*db, "source", id, first));
  EXPECT_EQ(first.detail, "信息源滨江晚报首次采集：RSS订阅源中1条早于30天前，超出保存天数，未采集"_gbk);
  PublishHostStates(*db);
  CollectState host;
  ASSERT_TRUE(ReadCollectState(*db, "host", "localhost", host));
  EXPECT_EQ(host.state, "backoff");
  EXPECT_NE(host.detail.find("暂停访问"_gbk), std::string::npos);
  EXPECT_FALSE(ReadCollectState(*db, "host", "127.0.0.1", host));  // a host that simply answers has no row
}

TEST_F(PoliteLines, AnUnchangedFeedAnswers304AfterItsFirstAnswerAndCostsNothing) {
  AddKeyword("暴雨"_gbk, "系统内置,默认"_gbk);
  FakeServer::Reply fresh = FakeServer::Page(kFeed, "UTF-8");
  fresh.headers.emplace("ETag", "\"v1\"");
  server.RouteSequence("/feed.xml", {fresh, FakeServer::Status(304)});
  AddSource("滨江晚报"_gbk, server.Url("/feed.xml"), "默认"_gbk);
  // Validators left by an earlier collector process: its first request goes without them.
  db->Execute("update websource set etag='\"v0\"'");

  RunOnePass();
  EXPECT_EQ(db->Open("select etag from websource")["etag"].AsString(), "\"v1\"");
  EXPECT_EQ(Items(), 2);
  db->Execute("delete from newstab");  // a second reading would store them again
  const std::vector<std::string> pane = RunOnePass();

  const std::vector<FakeServer::Request> seen = server.RequestsFor("/feed.xml");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].headers.count("If-None-Match"), 0u);
  EXPECT_EQ(seen[1].headers.find("If-None-Match")->second, "\"v1\"");
  EXPECT_TRUE(Has(pane, "滨江晚报(快速采集):没有更新（HTTP 304），不必读取"_gbk));
  EXPECT_EQ(Items(), 0);
  EXPECT_EQ(db->Open("select etag from websource")["etag"].AsString(), "\"v1\"");  // kept through the 304
  EXPECT_TRUE(db->Open("select isfeed from websource")["isfeed"].AsBool());  // still known as a feed
}

}  // namespace

namespace {

// The client restarts the collector after every change: a restart after a change that
// does not touch what is read (here none) asks conditionally at once; a keyword added
// may look for what stands on the unchanged feed, so the next run asks afresh.
TEST_F(PoliteLines, ARestartAsksConditionallyUnlessTheKeywordsChanged) {
  AddKeyword("暴雨"_gbk, "系统内置,默认"_gbk);
  FakeServer::Reply fresh = FakeServer::Page(kFeed, "UTF-8");
  fresh.headers.emplace("ETag", "\"v1\"");
  server.Route("/feed.xml", fresh);
  AddSource("滨江晚报"_gbk, server.Url("/feed.xml"), "默认"_gbk);
  RunOnePass();
  EXPECT_EQ(Items(), 2);

  struct Step {
    const char* what;
    bool addKeyword;
    bool conditional;
  } steps[] = {
      {"a restart with nothing changed", false, true},
      {"a restart after a keyword was added", true, false},
      {"the next restart, nothing changed since", false, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.addKeyword) AddKeyword("积水"_gbk, "系统内置,默认"_gbk);
    ForgetAskedRows();  // a new collector process
    server.ClearRequests();
    RunOnePass();
    const std::vector<FakeServer::Request> seen = server.RequestsFor("/feed.xml");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].headers.count("If-None-Match"), step.conditional ? 1u : 0u);
  }
}

}  // namespace
