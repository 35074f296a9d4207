// The built gleanery in a temporary program folder, every service pointed at the
// fake server, no pauses: items appear, the keyword is stamped, the heartbeat and
// server.log are written; a missing news.mdb ends it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <thread>

#include "common/platform/clock.h"
#include "common/util/ini.h"
#include "tests/collector/line_fixture.h"
#include "tests/collector/log_lines.h"

namespace {

// Runs the built program as a child process against the same temporary folder; tests release db
// before Start so that only the child writes.
class GleaneryRun : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    ClearFixedNow();   // the child process lives on the real clock
  }
  void TearDown() override {
    // A child still running at the end is killed and waited for up to 5 s, so it does not outlive
    // the test.
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(5000);
    }
    LineTest::TearDown();
  }
  void Start() {
    // NEWSDESK_HOME points the child at the temporary folder and NEWSDESK_PACE 0 takes out its
    // pauses; offscreen lets it run without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NEWSDESK_HOME", QString::fromStdString(folder.Path()));
    env.insert("NEWSDESK_PACE", "0");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProgram(GLEANERY_BINARY);
    process.start();
    ASSERT_TRUE(process.waitForStarted(5000));
  }
  // Fixture dates are written for 2026-12-12; the child sees today.
  std::string Today(std::string page) {
    // SetUp cleared the fixed clock, so Now() here gives the same date the child sees.
    const std::string today = FormatDate(Now());
    // p moves past the inserted text, so replaced text is never scanned again; every 2026-12-12 in
    // the page becomes today's date.
    for (std::size_t p = 0; (p = page.find("2026-12-12", p)) != std::string::npos; p += today.size())
      page.replace(p, 10, today);
    return page;
  }
  QProcess process;
};

TEST_F(GleaneryRun, CollectsFromTheFakeServicesAndKeepsItsHeartbeat) {
  // Only news and weibo are switched on; the 2000 lastdt below gives the heartbeat something to
  // change.
  db->Execute("update sysset set news=true, blog=false, bbs=false, tieba=false, weibo=true, days=15, simnum=75, "
              "wbuser='', wbpwd='', multiKey=" + Q("只采集一次"_gbk));
  db->Execute("update cjzt set lastdt='2000-01-01 00:00:00'");
  db->Execute("insert into filterstring(filter,isvalid) values(" + Q("代开 发票"_gbk) + ",true)");
  // Detail=YES makes the child write the first-item lines checked at the end.
  WriteIniSetting(folder.Path(), "sys", "Detail", "YES");
  const KeywordRow k = AddKeyword("苹果"_gbk);
  // An item is already stored under the dup address, so the child has to skip that result.
  AddItem("苹果"_gbk, "早已收录"_gbk, "http://n2.example/dup.html");
  // This route answers only this exact query, the one asserted for /ns later.
  server.Route("/ns", "rank=pdate&src=srp&q=%e8%8b%b9%e6%9e%9c&pn=1", FakeServer::Page(Today(Page("360_page1.html")), "UTF-8"));
  Serve("/s", "baidu_weibo.html");
  {
    // An old server.log is left in place to show that the child replaces the file rather than
    // appending to it.
    std::ofstream old(folder.Path() + "server.log");
    old << "old run\r\n";
  }
  db.reset();   // the child writes; this test reads on a fresh connection
  Start();

  std::unique_ptr<Connection> check;
  bool collected = false;
  // Polls for up to 300 × 100 ms = 30 s, opening a new connection each time to see the child's
  // rows; 4 or more rows, counting n1 and the weibo items, mean collection happened.
  for (int i = 0; i < 300 && !collected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    check = std::make_unique<Connection>(folder.DbPath());
    const Value n = check->Scalar("select count(*) from newstab where url='http://n1.example/a.html' or newstype='"_gbk +
                                  "微博"_gbk + "'");
    collected = n.isInteger() && std::get<std::int64_t>(n.raw()) >= 4;
  }
  if (!collected) {
    // On timeout the GBK log is converted and printed with the request and row counts.
    std::string log;
    for (const std::string& line : LogLines(folder.Path() + "server.log")) log += GbkToUtf8(line) + "\n";
    FAIL() << "no items after 30 seconds; requests " << server.RequestCount() << ", rows "
           << GbkToUtf8(check->Open("select count(*) as n from newstab")["n"].AsString()) << "\n" << log;
  }
  // The last connection becomes db, so Count and Column read what the child wrote.
  db = std::move(check);

  Recordset rs = db->Open("select * from newstab where url='http://n1.example/a.html'");
  ASSERT_FALSE(rs.Eof());
  EXPECT_EQ(rs["title"].AsString(), "<em>苹果</em>发布新品手机"_gbk);
  EXPECT_EQ(rs["bt"].AsString(), "苹果发布新品手机"_gbk);
  EXPECT_EQ(rs["source"].AsString(), "新华网"_gbk);
  EXPECT_EQ(rs["newstype"].AsString(), "新闻"_gbk);
  EXPECT_EQ(rs["keyid"].AsInt(), k.id);
  EXPECT_EQ(rs["cjdate"].AsString(), FormatDate(Now()));
  // The 09:30 comes from the 360 fixture, whose date Today() moved to today.
  EXPECT_EQ(rs["dtime"].AsString(), FormatDate(Now()) + " 09:30:00");
  // Duplicate, filtered, near-duplicate and old results are not stored.
  for (const char* url : {"http://n3.example/ad.html", "http://n4.example/near.html", "http://n5.example/old.html",
                          "http://n6.example/after.html"})
    EXPECT_EQ(Count("url=" + Q(url)), 0) << url;
  EXPECT_EQ(Count("url='http://n2.example/dup.html'"), 1);

  // Checked before the request list is indexed.
  ASSERT_FALSE(server.RequestsFor("/ns").empty());
  EXPECT_EQ(server.RequestsFor("/ns")[0].query, "rank=pdate&src=srp&q=%e8%8b%b9%e6%9e%9c&pn=1");
  EXPECT_EQ(server.RequestsFor("/s")[0].query, "wd=%e8%8b%b9%e6%9e%9c&pn=0&rn=100&cl=2&tn=baiduwb&ie=utf-8&rtt=2");

  // Heartbeat and stamps.
  for (int i = 0; i < 100 && db->Open("select cjdt1 from keystrings")["cjdt1"].IsNull(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Reached after waiting up to 10 s more for the keyword stamp cjdt1.
  EXPECT_FALSE(db->Open("select cjdt1 from keystrings")["cjdt1"].IsNull());
  EXPECT_NE(db->Open("select lastdt from cjzt")["lastdt"].AsString(), "2000-01-01 00:00:00");

  // The child is stopped before its log is read.
  process.kill();
  process.waitForFinished(5000);
  const std::string log = folder.Path() + "server.log";
  const std::vector<std::string> lines = LogLines(log);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("启动:"_gbk, 0), 0u);   // the old file was replaced
  // LogMessages keeps file order, so this also checks the order of the start-up messages.
  EXPECT_EQ(LogMessages(log, {"进入初始化:"_gbk, "生成过滤词:"_gbk, "启动采集一线:"_gbk, "启动自定义信息源采集:"_gbk,
                              "启动采集二线:"_gbk, "启动订阅采集:"_gbk, "启动微博采集:"_gbk}),
            (std::vector<std::string>{"进入初始化:"_gbk, "生成过滤词:"_gbk, "启动采集一线:"_gbk, "启动自定义信息源采集:"_gbk,
                                      "启动采集二线:"_gbk, "启动订阅采集:"_gbk, "启动微博采集:"_gbk}));
  // Detail=YES: the engines' first-item lines.
  EXPECT_FALSE(LogMessages(log, {"downloadThread线程360获取新闻首条源码长度："_gbk}).empty());
}

TEST_F(GleaneryRun, MissingDatabaseEndsTheProgram) {
  db.reset();
  // The child starts without news.mdb; it must exit within 15 s with a non-zero code and log the
  // loss exactly once.
  std::filesystem::remove(folder.DbPath());
  Start();
  ASSERT_TRUE(process.waitForFinished(15000));
  EXPECT_NE(process.exitCode(), 0);
  EXPECT_EQ(LogMessages(folder.Path() + "server.log", {"丢失news.mdb文件:"_gbk}).size(), 1u);
}

}  // namespace
