// The start-up's rules: zoom text, window placement and layout statements,
// settings reading, the compaction decision, the watchdog's decision, the
// recovery from news.bak, and ending processes of the current user only.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/app/app_context.h"
#include "client/app/client_settings.h"
#include "client/app/collector_control.h"
#include "client/app/cust_log.h"
#include "client/maintenance/compaction.h"
#include "client/app/prompts.h"
#include "client/startup/database_probe.h"
#include "common/platform/processes.h"
#include "client/startup/window_layout.h"
#include "common/core/gbk.h"
#include "common/platform/processes.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "tests/client/collector_stand_in.h"
#include "tests/support/temp_program_folder.h"

namespace fs = std::filesystem;

namespace {
// The cases cover both ways of getting a zoom text. An empty stored text is derived from the
// screen width: 1920 gives 137, and 1280 gives a value the function raises. A stored "80" is
// raised to 100 even on a wide screen, while a stored "125" is kept as it is at width 800.
TEST(StartupRules, ZoomText) {
  EXPECT_EQ(ZoomText("", 1280), "100");  // 91 is raised to 100
  EXPECT_EQ(ZoomText("", 1920), "137");
  EXPECT_EQ(ZoomText("80", 1920), "100");
  EXPECT_EQ(ZoomText("125", 800), "125");
}

TEST(StartupRules, WindowPlacementAndLayoutStatements) {
  // These two calls mark the boundary: 300 with 800 opens maximised, while 301 with 301 does not.
  EXPECT_TRUE(OpensMaximised(300, 800));
  EXPECT_FALSE(OpensMaximised(301, 301));
  // The two flags (maximised, minimised) come first. Then come the main window's left, top, width
  // and height, and then the two panel sizes that the second statement writes as p5height and
  // p2width.
  WindowBox normal{false, false, 10, 20, 900, 700, 150, 240};
  EXPECT_EQ(WindowLayoutStatements(normal),
            (std::vector<std::string>{"update sysset set mainleft=10,maintop=20,mainwidth=900,mainheight=700",
                                      "update sysset set p5height=150,p2width=240"}));
  WindowBox maximised = normal;
  maximised.maximised = true;
  // A maximised window keeps its left and top, but its width and height are written as 0.
  EXPECT_EQ(WindowLayoutStatements(maximised)[0], "update sysset set mainleft=10,maintop=20,mainwidth=0,mainheight=0");
  WindowBox minimised = normal;
  minimised.minimised = true;
  // A minimised window yields a single statement, so only one of the two updates is written.
  EXPECT_EQ(WindowLayoutStatements(minimised).size(), 1u);
}

// Compaction is due only when both thresholds hold: the last date is at least five days before
// now, and the file is at least 5 MB. Either one alone, even far exceeded, keeps it off.
TEST(StartupRules, CompactionAtFiveMegabytesAndFiveDays) {
  const DateTime now = DateTime::FromParts(2026, 5, 10, 14, 0);
  const std::uintmax_t mb = 1024 * 1024;
  EXPECT_FALSE(CompactionDue("2026-05-06", now, 6 * mb));       // four days
  EXPECT_TRUE(CompactionDue("2026-05-05", now, 6 * mb));        // five days
  EXPECT_FALSE(CompactionDue("2020-01-01", now, 49 * mb / 10));  // 4.9 MB
  EXPECT_TRUE(CompactionDue("", now, 5 * mb));                  // never compacted
  EXPECT_TRUE(CompactionDue("garbage", now, 5 * mb));           // unreadable counts 100 days
}

// Below kCompactAlwaysBelowBytes a file is always copied. At or above it, copying needs free pages
// of at least a quarter of all pages: 102400 / 4 = 25600 copies, 25599 does not, and 43482 of
// 244442 is under a quarter. Unknown counts (-1) copy.
TEST(StartupRules, ADueCompactionCopiesALargeFileOnlyForAGoodShareOfFreePages) {
  const std::uintmax_t mb = 1024 * 1024;
  struct Case {
    const char* what;
    std::uintmax_t bytes;
    long long pages, free;
    bool copies;
  } cases[] = {
      {"a small file, nothing free", 6 * mb, 1536, 0, true},
      {"just below the size", kCompactAlwaysBelowBytes - 1, 16384, 0, true},
      {"large, nothing free", kCompactAlwaysBelowBytes, 16384, 0, false},
      {"large, a purge's room the collector fills again", 1000 * mb, 244442, 43482, false},
      {"large, one page short of a quarter", 400 * mb, 102400, 25599, false},
      {"large, a quarter free", 400 * mb, 102400, 25600, true},
      {"large, half free", 400 * mb, 102400, 51200, true},
      {"pages unknown", 400 * mb, -1, -1, true},
  };
  for (const Case& c : cases) {
    // Labels any failure in this iteration with the case's text, so a failing row can be
    // identified.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CompactionWorthCopying(c.bytes, c.pages, c.free), c.copies);
  }
}

// Each test gets its own program folder. Every prompt is recorded and answered with `answer`, so
// tests can count prompts and decline confirmations.
struct StartupWithStore : ::testing::Test {
  TempProgramFolder folder;
  std::vector<PromptRequest> prompts;
  bool answer = true;
  StartupWithStore() {
    SetPromptResponder([this](const PromptRequest& r) {
      prompts.push_back(r);
      return PromptReply{answer, ""};
    });
  }
  ~StartupWithStore() override {
    // Clearing the responder keeps later code from calling a lambda that holds a pointer to this
    // destroyed fixture.
    SetPromptResponder(nullptr);
    CloseAllConnections();
  }
};

TEST_F(StartupWithStore, SettingsReadWithTheClientDefaults) {
  Connection db(folder.DbPath());
  // Zero and empty values are stored so that the client defaults show: the zero sizes become 800
  // and 700, the empty style gets a default text, and st0 becomes 2. The nonzero days value is
  // kept.
  db.Execute("update sysset set bwidth=0,bheight=0,newstyle='',st0=0,days=7");
  ClientSettings s = LoadClientSettings(db);
  EXPECT_EQ(s.bwidth, 800);
  EXPECT_EQ(s.bheight, 700);
  EXPECT_EQ(s.newstyle, "自动弹窗"_gbk);
  EXPECT_EQ(s.st0, 2);
  EXPECT_EQ(s.days, 7);
  // rfind with position 0 tests for a prefix: filterList must begin with the quick-search entry.
  EXPECT_EQ(s.filterList.rfind(QuickSearchFilterEntry(), 0), 0u);
}

TEST_F(StartupWithStore, WatchdogRestartsOnlyAfterMoreThanTenMinutes) {
  Connection db(folder.DbPath());
  db.Execute("update cjzt set lastdt='2026-05-10 12:00:00'");
  // Exactly ten minutes after lastdt does not count as stuck, and one second more does. A lastdt
  // that cannot be parsed throws instead of returning a decision.
  EXPECT_FALSE(CollectorLooksStuck(db, DateTime::FromParts(2026, 5, 10, 12, 10, 0)));
  EXPECT_TRUE(CollectorLooksStuck(db, DateTime::FromParts(2026, 5, 10, 12, 10, 1)));
  db.Execute("update cjzt set lastdt='not a time'");
  EXPECT_ANY_THROW(CollectorLooksStuck(db, DateTime::FromParts(2026, 5, 10, 12, 30)));
}

TEST_F(StartupWithStore, DamagedDatabaseIsRecoveredFromTheBackupAfterYes) {
  // The backup must exist before the database is overwritten, because recovery restores from
  // news.bak.
  BackupDatabase();
  ASSERT_TRUE(fs::exists(folder.Path() + "news.bak"));
  { std::ofstream(folder.DbPath(), std::ios::trunc) << "this is not a database at all, not even close......"; }
  std::string error;
  try {
    ProbeDatabase();
  } catch (const std::exception& e) {
    error = e.what();
  }
  // Makes sure the probe really failed, so RecoverDatabase gets a real error message.
  ASSERT_FALSE(error.empty());
  EXPECT_TRUE(RecoverDatabase(error));
  EXPECT_TRUE(fs::exists(folder.Path() + "news.old"));
  EXPECT_NO_THROW(ProbeDatabase());
  // The three prompts come in order: the open error, the recovery confirmation, and the success
  // notice.
  ASSERT_EQ(prompts.size(), 3u);
  EXPECT_EQ(prompts[0].text.rfind("打开数据文件出错:"_gbk, 0), 0u);
  EXPECT_EQ(prompts[1].caption, "恢复库文件确认"_gbk);
  EXPECT_EQ(prompts[2].text, "成功恢复数据库，需要退出后重新启动本软件!"_gbk);
}

TEST_F(StartupWithStore, RecoveryDeclinedLeavesTheFiles) {
  BackupDatabase();
  answer = false;
  // When the confirmation is declined, RecoverDatabase returns false and no news.old is made.
  EXPECT_FALSE(RecoverDatabase("bad"));
  EXPECT_FALSE(fs::exists(folder.Path() + "news.old"));
}

TEST_F(StartupWithStore, CustLogLinesEndWithTheTime) {
  ResetCustLog();
  CustLog("启动:"_gbk);
  std::ifstream in(CustLogPath());
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line.rfind("启动:"_gbk, 0), 0u);
  // More than eight characters must follow the label, which is where the time is written.
  EXPECT_GT(line.size(), std::string("启动:"_gbk).size() + 8);
}

TEST_F(StartupWithStore, StartCollectorStartsFromTheFolderAndStopEndsIt) {
  const std::string collector = PlaceStandInCollector(folder.Path());
  ASSERT_FALSE(collector.empty());
  StartCollectorNow();
  EXPECT_TRUE(WaitRunning(collector, true));
  StopCollector();
  EXPECT_TRUE(WaitRunning(collector, false));
}

TEST(ProcessMatch, NameOrWholePathIgnoringCase) {
  // A process matches when its name equals the target's name or its whole path equals the target
  // path, ignoring case either way. A longer name such as gleanery2 and an empty path never match.
  EXPECT_TRUE(ExecutableMatches("/opt/a/gleanery", "gleanery", "/home/x/GLEANERY"));
  EXPECT_TRUE(ExecutableMatches("/home/x/Gleanery", "Gleanery", "/home/x/gleanery"));
  EXPECT_FALSE(ExecutableMatches("/opt/a/gleanery2", "gleanery2", "/home/x/gleanery"));
  EXPECT_FALSE(ExecutableMatches("", "", "/home/x/gleanery"));
}
}  // namespace
