// Start-up and supervision: the settings snapshot, server.log, the purge, the
// heartbeat, starting lines by name with at most one instance each.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "collector/app/collector_startup.h"
#include "collector/lines/line_thread.h"
#include "collector/app/server_log.h"
#include "collector/lines/search_line.h"
#include "tests/support/fake_server.h"
#include "tests/collector/collector_fixture.h"
#include "tests/collector/log_lines.h"

namespace {

class Supervision : public CollectorTest {
 protected:
  // Stops every line first, so no probe or counting thread still runs while the pass count goes
  // back to 500 and the built-in line factories are registered again over the ones these tests
  // replaced.
  void TearDown() override {
    StopAllLines();
    LineThread::SetPassCount(500);
    RegisterBuiltInLines();
    CollectorTest::TearDown();
  }
  // The file name is appended to folder.Path() with no separator added, so the log lands inside
  // the folder only when that path already ends in one.
  std::string Log() { return folder.Path() + "server.log"; }
};

TEST_F(Supervision, SnapshotFromSettingsRowAndFilterWords) {
  {
    // This line is left over from an earlier run; the checks below expect the start-up line as
    // lines[0], so starting up must not keep this line ahead of its own.
    std::ofstream old(Log());
    old << "from an earlier run\r\n";
  }
  db->Execute("update sysset set days=8, simnum=80, wbuser='', wbpwd='', news=true, blog=false, bprox=true, "
              "proxip='10.0.0.1', proxport=3128, multiKey=" + Q("每关键词各采集一次"_gbk));
  // This row is disabled, yet the expected filter list still holds it; only the built-in entry
  // comes before it.
  db->Execute("insert into filterstring(filter,isvalid) values(" + Q("代开 发票"_gbk) + ",false)");
  // An empty enabled row, which adds an empty entry after the final '|'.
  db->Execute("insert into filterstring(filter,isvalid) values('',true)");

  StartupResult r = InitialiseCollector();
  ASSERT_EQ(r.outcome, StartupOutcome::Ready);
  ASSERT_TRUE(r.settingsRead);
  const CollectorSettings& s = r.settings;
  EXPECT_EQ(s.days, 8);
  EXPECT_EQ(s.pageCount, 4);
  EXPECT_EQ(s.simnum, 80);
  EXPECT_EQ(s.matchMode, "模糊匹配"_gbk);
  EXPECT_EQ(s.matchScope, "全文匹配"_gbk);
  EXPECT_EQ(s.multiKey, "每关键词各采集一次"_gbk);
  EXPECT_TRUE(s.news);
  EXPECT_FALSE(s.blog);
  EXPECT_TRUE(s.proxyOn);
  EXPECT_EQ(s.proxyHost, "10.0.0.1");
  EXPECT_EQ(s.proxyPort, 3128);
  // Every row, enabled or not, after the built-in entry; the empty row matches nothing.
  EXPECT_EQ(s.filterList, BuiltInFilterEntry() + "|" + "代开 发票"_gbk + "|");
  // The entry "代开 发票" matches the title "代开发票", which has no space, so the space splits the entry
  // into words instead of being matched as a character.
  EXPECT_TRUE(IsFiltered(s.filterList, "代开发票"_gbk, ""));
  // A title with none of the words and a plain address is not filtered, so the empty entry does
  // not match everything.
  EXPECT_FALSE(IsFiltered(s.filterList, "普通新闻"_gbk, "http://a.com"));

  // The first three lines must come in this order, each stamped with the same time.
  const std::vector<std::string> lines = LogLines(Log());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "启动:"_gbk + "2026-12-12 12:00:00");
  EXPECT_EQ(lines[1], "进入初始化:"_gbk + "2026-12-12 12:00:00");
  EXPECT_EQ(lines[2], "生成过滤词:"_gbk + "2026-12-12 12:00:00");
}

TEST_F(Supervision, UnreadableSettingsRowLeavesDefaults) {
  // Replacing sysset with a table that lacks every settings column makes the read fail without
  // stopping start-up: the outcome is still Ready, settingsRead is false and the defaults stay,
  // with simnum 75, pageCount 3, days 0 and every source off.
  db->Execute("drop table sysset");
  db->Execute("create table sysset(x int)");
  StartupResult r = InitialiseCollector();
  ASSERT_EQ(r.outcome, StartupOutcome::Ready);
  EXPECT_FALSE(r.settingsRead);
  EXPECT_EQ(r.settings.simnum, 75);
  EXPECT_EQ(r.settings.pageCount, 3);
  EXPECT_EQ(r.settings.days, 0);
  EXPECT_FALSE(r.settings.news || r.settings.blog || r.settings.bbs || r.settings.tieba || r.settings.weibo);
}

TEST_F(Supervision, MissingDatabaseEndsStartUp) {
  // The fixture's connection is closed first, so the file is not held open when it is removed.
  db.reset();
  std::filesystem::remove(folder.DbPath());
  StartupResult r = InitialiseCollector();
  EXPECT_EQ(r.outcome, StartupOutcome::MissingDatabase);
  EXPECT_EQ(LogMessages(Log(), {"丢失news.mdb文件:"_gbk}).size(), 1u);
}

TEST_F(Supervision, PurgeRemovesExpiredOrphanedAndDisabled) {
  // One category (clsid 1), a valid keyword, a disabled keyword 'off', and an 'orphan' keyword
  // whose clsid 99 names no category. The purge with 15 keeps only the fresh item of 甲. It deletes
  // the item dated 2026-11-01, the item of the disabled keyword and the orphan keyword itself. The
  // category's iord goes in as 0 and reads 1 afterwards.
  db->Execute("delete from clstab");
  db->Execute("insert into clstab(clsid,cls,iord) values(1,'a',0)");
  AddKeyword("甲"_gbk);
  db->Execute("insert into keystrings(keyword,clsid,isvalid,source) values('off',1,false,'x')");
  db->Execute("insert into keystrings(keyword,clsid,isvalid,source) values('orphan',99,true,'x')");
  AddItem("甲"_gbk, "新"_gbk, "http://a/1");
  AddItem("甲"_gbk, "旧"_gbk, "http://a/2", "新闻"_gbk, DateTime::FromParts(2026, 11, 1));
  AddItem("off", "t", "http://a/3");
  PurgeOldItems(*db, 15);
  EXPECT_EQ(Column("url"), std::vector<std::string>{"http://a/1"});
  EXPECT_EQ(db->Open("select * from keystrings where keyword='orphan'").Eof(), true);
  EXPECT_EQ(db->Open("select iord from clstab")["iord"].AsInt(), 1);
}

TEST_F(Supervision, HeartbeatWritesTheTime) {
  // A true return comes with lastdt in cjzt holding the current time in this format.
  ASSERT_TRUE(WriteHeartbeat(*db));
  EXPECT_EQ(db->Open("select lastdt from cjzt")["lastdt"].AsString(), "2026-12-12 12:00:00");
}

// A line that runs until it is asked to end and remembers how many ran at once.
struct Probe {
  // These counters are shared by the test thread and the probe threads. started counts entries
  // into Execute, running counts those still inside it, most is the highest running seen, and
  // passes counts loop turns.
  std::atomic<int> started{0}, running{0}, most{0}, passes{0};
};
// The probe is global so that factory lambdas without captures can reach it; each test that uses
// it resets every counter at its start.
Probe probe;

class ProbeLine : public LineThread {
 public:
  // With restart true, each instance calls RestartSelf when it ends, handing over to a fresh
  // instance by name.
  explicit ProbeLine(bool restart) : LineThread("probe", Pane::News), restart_(restart) {}
  void Execute() override {
    ++probe.started;
    int now = ++probe.running;
    // A lock-free maximum: on failure compare_exchange_weak reloads m, and the loop ends once most
    // is at least now or the swap succeeds. For example, most 1 and now 2 leaves most at 2.
    for (int m = probe.most; now > m && !probe.most.compare_exchange_weak(m, now);) {
    }
    // Passes are bounded by PassCount and cut short by StopRequested, so StopAllLines can end a
    // probe that was set to a million passes.
    for (int pass = 0; pass < PassCount() && !StopRequested(); ++pass) {
      ++probe.passes;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    --probe.running;
    if (restart_) RestartSelf();
  }

 private:
  bool restart_;
};

// Polls up to 500 times at 10 ms (about 5 s) and returns false if the condition never holds.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(Supervision, StartLineKeepsOneInstancePerName) {
  probe.started = probe.running = probe.most = probe.passes = 0;
  // A million passes of 2 ms keep the first probe busy for the whole test. Five more starts are
  // each accepted and started reaches 6, yet most stays 1, so a later instance never runs beside
  // the live one.
  LineThread::SetPassCount(1000000);
  RegisterLine("probe", [] { return std::make_unique<ProbeLine>(false); });
  ASSERT_TRUE(StartLine("probe"));
  ASSERT_TRUE(WaitFor([] { return probe.running == 1; }));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(StartLine("probe"));   // a resume while the old one still works
  ASSERT_TRUE(WaitFor([] { return probe.started == 6; }));
  EXPECT_EQ(probe.most, 1);
  EXPECT_EQ(LiveInstances("probe"), 1);
  // A name with no registered factory is refused.
  EXPECT_FALSE(StartLine("no such line"));
  StopAllLines();
  EXPECT_EQ(LiveInstances("probe"), 0);
}

TEST_F(Supervision, PausedCollectionStartsNothingAndLinesDoNotRestart) {
  probe.started = probe.running = probe.most = probe.passes = 0;
  // Three passes of about 2 ms each, with RestartSelf at the end, keep handing over. Once paused
  // is set, at most one further instance may begin, one already past its check, and none may stay
  // live.
  LineThread::SetPassCount(3);
  RegisterLine("probe", [] { return std::make_unique<ProbeLine>(true); });
  Collector().paused = true;
  EXPECT_FALSE(StartLine("probe"));
  Collector().paused = false;
  ASSERT_TRUE(StartLine("probe"));
  ASSERT_TRUE(WaitFor([] { return probe.started >= 3; }));   // each instance hands over to a fresh one
  Collector().paused = true;
  const int started = probe.started;
  ASSERT_TRUE(WaitFor([] { return probe.running == 0; }));
  // The extra 50 ms lets any late hand-over show up before started is compared.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LE(probe.started - started, 1);
  EXPECT_EQ(LiveInstances("probe"), 0);
}

TEST_F(Supervision, StartAllLinesLogsEveryStepAndSkipsMicroblogWhenOff) {
  std::map<std::string, int> starts;
  std::mutex m;
  for (const char* name : {"downloadthread", "webthread", "bbsthread", "orderthread", "weibo"}) {
    // The factories count their calls and return no line, so nothing runs. The log still gets all
    // five steps, the microblog one included, while the weibo factory is never called.
    RegisterLine(name, [name, &starts, &m] {
      std::lock_guard<std::mutex> lock(m);
      ++starts[name];
      return std::unique_ptr<LineThread>();   // counted, nothing runs
    });
  }
  settings.weibo = false;
  Apply();
  StartAllLines();
  EXPECT_EQ(LogMessages(Log(), {"启动采集一线:"_gbk, "启动自定义信息源采集:"_gbk, "启动采集二线:"_gbk, "启动订阅采集:"_gbk,
                                "启动微博采集:"_gbk}),
            (std::vector<std::string>{"启动采集一线:"_gbk, "启动自定义信息源采集:"_gbk, "启动采集二线:"_gbk,
                                      "启动订阅采集:"_gbk, "启动微博采集:"_gbk}));
  EXPECT_EQ(starts.count("weibo"), 0u);
  EXPECT_EQ(starts["downloadthread"], 1);
  EXPECT_EQ(starts["orderthread"], 1);
}

TEST_F(Supervision, SearchSourceLineRunsOnlyWhileASourceIsEnabledAndKeepsTheHeartbeat) {
  // The shipped examples are switched off: no search source line.
  StartupResult r = InitialiseCollector();
  ASSERT_EQ(r.outcome, StartupOutcome::Ready);
  EXPECT_FALSE(r.settings.searchSources);
  std::map<std::string, int> starts;
  std::mutex m;
  for (const char* name : {"downloadthread", "webthread", "bbsthread", "orderthread", "weibo", "searchthread"})
    RegisterLine(name, [name, &starts, &m] {
      std::lock_guard<std::mutex> lock(m);
      ++starts[name];
      return std::unique_ptr<LineThread>();
    });
  settings.searchSources = r.settings.searchSources;
  Apply();
  StartAllLines();
  EXPECT_EQ(starts.count("searchthread"), 0u);
  EXPECT_EQ(LogMessages(Log(), {"启动搜索源采集:"_gbk}).size(), 1u);

  // One enabled source: the snapshot says so and the line is started with the others.
  FakeServer server;
  server.Route("/s", FakeServer::Page("<html><body><div><a href=\"http://r.example/1.html\">苹果发布新款手机销量超出市场预期</a>"
                                      "<p>3小时前</p></div></body></html>", "UTF-8"));
  // All sources are switched off, then one is added that points at the fake server, with {keyword}
  // in the query.
  db->Execute("update searchsource set isvalid=false");
  db->Execute("insert into searchsource(webname,searchurl,kwcode,newstype,isvalid) values('s'," +
              Q(server.Url("/s?q={keyword}")) + ",'UTF-8','"_gbk + "新闻"_gbk + "',true)");
  r = InitialiseCollector();
  EXPECT_TRUE(r.settings.searchSources);
  settings.searchSources = true;
  Apply();
  StartAllLines();
  EXPECT_EQ(starts["searchthread"], 1);

  // A run: the heartbeat at start and at each keyword, the results stored, the source
  // stamped, and a fresh instance asked for by name at the end.
  AddKeyword("苹果"_gbk);
  // lastdt is set back so that the run has to rewrite it.
  db->Execute("update cjzt set lastdt='2026-12-01 00:00:00'");
  // One pass, with Execute called on this thread rather than started as a line.
  LineThread::SetPassCount(1);
  TSearchThread line;
  line.Execute();
  EXPECT_EQ(db->Open("select lastdt from cjzt")["lastdt"].AsString(), "2026-12-12 12:00:00");
  EXPECT_EQ(Count("url='http://r.example/1.html'"), 1);
  EXPECT_EQ(db->Open("select cjdt from searchsource where isvalid=true")["cjdt"].AsString(), "2026-12-12 12:00:00");
  // The count rises from 1 to 2 because the run's end asks for a fresh instance through the
  // counting factory.
  EXPECT_EQ(starts["searchthread"], 2);
}

}  // namespace

