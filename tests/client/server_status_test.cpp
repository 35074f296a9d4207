// The client and a database server that goes away: the status bar says the server
// cannot be reached and, once it answers, that it is back; the main window and the
// new-item count carry on without a message box, and the count resumes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <cstdlib>

#include "client/app/app_context.h"
#include "client/app/client_settings.h"
#include "client/app/collector_control.h"
#include "client/app/prompts.h"
#include "client/main_window/main_window.h"
#include "client/main_window/store_status.h"
#include "client/newinfo/new_item_counter.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "common/store/new_items_notice.h"
#include "common/store/server_reach.h"
#include "tests/client/collector_stand_in.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"
#include "tests/support/wait_for.h"

namespace {

TEST(ServerStatusWords, UnreachableAndForAMinuteAfterItAnswers) {
  const DateTime lost = DateTime::FromParts(2026, 5, 10, 9, 15, 0);
  const DateTime back = lost.AddMinutes(3);
  struct Case {
    const char* what;
    bool unreachable;
    DateTime answeredAt;
    DateTime now;
    const char* words;
  } cases[] = {
      {"never lost", false, DateTime{}, back, ""},
      {"unreachable", true, DateTime{}, back, "数据库服务器无法连接，正在重试（09:15:00 起）"},
      {"just back", false, back, back.AddSeconds(5), "数据库服务器已恢复连接（09:18:00）"},
      {"back a while ago", false, back, back.AddSeconds(kServerBackShownSeconds + 1), ""},
  };
  for (const Case& c : cases) {
    ServerReach reach;
    reach.unreachable = c.unreachable;
    reach.lostAt = lost;
    reach.answeredAt = c.answeredAt;
    EXPECT_EQ(GbkToUtf8(ServerStatusText(reach, c.now)), c.words) << c.what;
  }
}

struct ServerStatusHost : ::testing::Test {
  TempProgramFolder folder;
  std::string collector = PlaceStandInCollector(folder.Path());
  PgCluster* cluster = PgCluster::Get();
  bool stopped = false;
  int prompts = 0;

  void SetUp() override {
    if (!cluster) GTEST_SKIP() << PgCluster::SkipReason();
    UseServer(folder, cluster->NewShippedDatabase());
    SetPromptResponder([this](const PromptRequest&) {
      ++prompts;
      return PromptReply{true, ""};
    });
    Settings() = ClientSettings();
    ResetServerReach();
  }
  void TearDown() override {
    if (cluster && stopped) cluster->Resume();
    StopCollector();
    SetPromptResponder(nullptr);
    CloseAllConnections();
    ResetServerReach();
  }
  static void AddItem(Connection& db, const std::string& url) {
    db.Execute("insert into newstab(keyword,title,bt,dtime,url,zt,newstype,userdefine) values('watched','t','t',now(),'" +
               url + "',0," + Q("新闻"_gbk) + ",false)");
    AnnounceNewItem(db);  // as a collector does after each stored item
  }
};

// A team's administrator creates an empty database and names it in news.ini: the
// first client starts on it and gives it the shipped layout and rows.
TEST_F(ServerStatusHost, AClientStartsOnAnEmptyServerDatabase) {
  CloseAllConnections();
  UseServer(folder, cluster->NewEmptyDatabase());
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  EXPECT_EQ(prompts, 0);
  EXPECT_FALSE(MainConnection().Open("select * from stockview").Eof());  // the shipped rows
  EXPECT_TRUE(MainConnection().Open("select top 1 * from newstab").Eof());
}

TEST_F(ServerStatusHost, StatusBarSaysTheServerIsGoneAndBackAndTheCountResumes) {
  TfrmMain window;
  ASSERT_TRUE(window.InitializeClient());
  ASSERT_TRUE(MainConnection().OnServer());
  MainConnection().Execute("insert into clstab(cls,iord) values('watch',1)");
  const int clsid = MainConnection().Open("select max(clsid) as m from clstab")["m"].AsInt();
  MainConnection().Execute("insert into keystrings(keyword,clsid,isvalid,source) values('watched'," +
                           std::to_string(clsid) + ",true,'')");
  AddItem(MainConnection(), "http://example.com/1");
  Settings().news = true;
  Settings().days = 15;
  window.resize(1100, 700);
  window.show();
  window.StartTimers();
  // The shown page is not built again (which would mark the items seen).
  if (auto* refresh = window.findChild<QTimer*>("autoRefresh")) refresh->stop();
  ASSERT_TRUE(WaitFor([&] { return window.Counter() && window.Counter()->Count() == 1; }));
  auto* panel = window.findChild<QLabel*>("StatusPanel0");
  ASSERT_NE(panel, nullptr);
  const int promptsBefore = prompts;

  ASSERT_TRUE(cluster->Stop());
  stopped = true;
  // The count thread meets the loss within its three seconds; the panel says so.
  const QString gone = FromGbk("数据库服务器无法连接"_gbk);
  ASSERT_TRUE(WaitFor([&] { return panel->text().startsWith(gone); }, 20000)) << panel->text().toStdString();
  EXPECT_EQ(window.Counter()->Count(), 1);  // the count stays as it was
  if (const char* shots = std::getenv("NEWSDESK_SHOTS")) window.grab().save(QString(shots) + "/server-down.png");

  ASSERT_TRUE(cluster->Resume());
  stopped = false;
  const QString back = FromGbk("数据库服务器已恢复连接"_gbk);
  ASSERT_TRUE(WaitFor([&] { return panel->text().startsWith(back); }, 40000)) << panel->text().toStdString();
  if (const char* shots = std::getenv("NEWSDESK_SHOTS")) window.grab().save(QString(shots) + "/server-back.png");
  // The main connection carries on (once its back-off lets it try), and the count
  // counts a new item.
  bool added = false;
  EXPECT_TRUE(WaitFor(
      [&] {
        try {
          if (!added) AddItem(MainConnection(), "http://example.com/2");
          added = true;
          return true;
        } catch (const StoreError& e) {
          EXPECT_TRUE(e.ConnectionLost()) << e.what();
          return false;
        }
      },
      20000));
  EXPECT_TRUE(WaitFor([&] { return window.Counter()->Count() == 2; }, 20000))
      << window.Counter()->Count() << " "
      << MainConnection().Open("select count(1) as n from newstab where zt=0")["n"].AsInt();
  EXPECT_EQ(prompts, promptsBefore);  // no message box at all
}

}  // namespace
