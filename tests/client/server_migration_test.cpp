// 系统 → "迁移到服务器…": the dialog copies the desk to an empty server database,
// shows the rows of every table on both sides and names the server in news.ini; a
// server that is some desk's already is refused, news.ini left alone.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>

#include <cstdlib>

#include "client/app/prompts.h"
#include "client/maintenance/server_migration.h"
#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "common/util/ini.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Reads the first field of the first row as a 64-bit number. It is meant for single-value count
// queries.
std::int64_t Number(Connection& db, const std::string& sql) { return db.Open(sql).FieldAt(0).AsInt64(); }

// Each test gets a program folder whose desk file holds one category, one keyword and five items
// under that keyword. Prompt texts are recorded as UTF-8 and answered with a default reply.
class ServerMigrationWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    cluster = PgCluster::Get();
    if (!cluster) GTEST_SKIP() << PgCluster::SkipReason();
    SetPromptResponder([this](const PromptRequest& r) {
      messages.push_back(GbkToUtf8(r.text));
      return PromptReply{};
    });
    // This is the desk's own file database, which is the source the migration copies from.
    Connection file(folder.DbPath());
    file.Execute("insert into clstab(cls,iord) values('国内',1)"_gbk);
    file.Execute("insert into keystrings(keyword,clsid,isvalid,source) values('油价',1,true,'全部')"_gbk);
    for (int i = 0; i < 5; ++i)
      file.Execute(Utf8ToGbk("insert into newstab(keyid,keyword,title,dtime,url,zt,newstype) values(1,'油价','标题" +
                             std::to_string(i) + "',#2026-12-01 08:00:00#,'http://n.example/" + std::to_string(i) +
                             "',0,'新闻')"));
  }
  // Removes the responder so later tests cannot push into this fixture's messages after it is
  // destroyed.
  void TearDown() override { SetPromptResponder(nullptr); }

  // A picture of the dialog as the user sees it, where NEWSDESK_SHOT_DIR asks for one.
  static void Picture(QWidget& dialog, const char* name) {
    // A picture is saved only when the environment variable names a folder.
    if (const char* dir = std::getenv("NEWSDESK_SHOT_DIR"))
      dialog.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
  }

  PgCluster* cluster = nullptr;
  TempProgramFolder folder;
  std::vector<std::string> messages;
};

TEST_F(ServerMigrationWindow, CopiesTheDeskShowsEveryTablesCountsAndNamesTheServer) {
  const std::string conninfo = cluster->NewEmptyDatabase();
  ServerMigrationDialog dialog;
  dialog.show();
  dialog.findChild<QLineEdit*>("edtServer")->setText(QString::fromStdString(conninfo));
  // The dialog while the items are copied (the copy lets events through as it goes).
  bool midway = false;
  // A zero-interval timer fires whenever Migrate lets events through. It checks the dialog once,
  // the first time the state label names newstab, while copying is under way.
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!midway && dialog.findChild<QLabel*>("lblState")->text().contains("newstab")) {
      midway = true;
      EXPECT_FALSE(dialog.findChild<QLineEdit*>("edtServer")->isEnabled());
      Picture(dialog, "server_migration_copying");
    }
  });
  watch.start();
  // If the migration fails, the last prompt text is printed to show why.
  ASSERT_TRUE(dialog.Migrate()) << (messages.empty() ? "" : messages.back());
  watch.stop();
  EXPECT_TRUE(midway);
  EXPECT_TRUE(dialog.Migrated());
  EXPECT_EQ(ReadIniSetting(ProgramFolder(), "store", "server"), conninfo);
  EXPECT_EQ(dialog.findChild<QProgressBar*>("ProgressBar1")->value(), 1000);
  const auto* counts = dialog.findChild<QTableWidget*>("CountList");
  // Column 1 holds the desk's count and column 2 the server's, one row per table. Every row must
  // match, and the newstab row must show the 5 seeded items.
  ASSERT_GE(counts->rowCount(), 20);
  bool sawItems = false;
  for (int r = 0; r < counts->rowCount(); ++r) {
    EXPECT_EQ(counts->item(r, 1)->text(), counts->item(r, 2)->text()) << counts->item(r, 0)->text().toStdString();
    if (counts->item(r, 0)->text() == "newstab") sawItems = counts->item(r, 2)->text() == "5";
  }
  EXPECT_TRUE(sawItems);
  Picture(dialog, "server_migration_done");
  // A separate connection checks that the copied rows arrived with the GBK keyword intact.
  Connection server(StoreLocation{"", conninfo});
  EXPECT_EQ(Number(server, "select count(1) from newstab where keyword='油价'"_gbk), 5);
}

// The server database already holds one item, so the migration is refused with one message giving
// that count, and news.ini keeps no server entry.
TEST_F(ServerMigrationWindow, AServerWithItemsIsRefusedAndNewsIniKeepsTheFile) {
  const std::string conninfo = cluster->NewShippedDatabase();
  Connection(StoreLocation{"", conninfo}).Execute("insert into newstab(keyword,title) values('k','t')");
  ServerMigrationDialog dialog;
  dialog.findChild<QLineEdit*>("edtServer")->setText(QString::fromStdString(conninfo));
  EXPECT_FALSE(dialog.Migrate());
  EXPECT_FALSE(dialog.Migrated());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("已有 1 条信息"), std::string::npos) << messages[0];
  EXPECT_EQ(ReadIniSetting(ProgramFolder(), "store", "server"), "");
  Picture(dialog, "server_migration_refused");
}

}  // namespace
