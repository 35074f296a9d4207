// Database maintenance: the start-up compaction, clearing collected items, and
// importing an old database (our own SQLite file, or a Jet file read with mdbtools).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sqlite3.h>

#include "client/app/app_context.h"
#include "client/maintenance/clear_data.h"
#include "client/maintenance/compaction.h"
#include "client/maintenance/copy_data.h"
#include "client/maintenance/jet_import.h"
#include "client/app/prompts.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/util/ini.h"
#include "tests/support/temp_program_folder.h"

namespace fs = std::filesystem;

namespace {
struct MaintenanceTest : ::testing::Test {
  TempProgramFolder folder;
  std::vector<PromptRequest> prompts;
  MaintenanceTest() {
    SetPromptResponder([this](const PromptRequest& r) {
      prompts.push_back(r);
      return PromptReply{true, ""};
    });
  }
  ~MaintenanceTest() override {
    SetPromptResponder(nullptr);
    CloseAllConnections();
    ClearFixedNow();
  }
  void GrowDatabase(int megabytes) {
    Connection db(folder.DbPath());
    const std::string filler(100000, 'x');
    for (int i = 0; i < megabytes * 11; ++i)
      db.Execute("insert into newstab(keyword,title,nrzy,dtime,zt) values('k','t'," + Q(filler) + ",now(),1)");
  }
};

TEST_F(MaintenanceTest, CompactsOnlyWhenDueAndRecordsTheDay) {
  GrowDatabase(6);
  SetFixedNow(DateTime::FromParts(2026, 5, 10, 9, 0));
  WriteIniSetting(ProgramFolder(), "sys", "dbcomp", "2026-05-06");
  EXPECT_FALSE(RunStartupCompaction());
  WriteIniSetting(ProgramFolder(), "sys", "dbcomp", "2026-05-05");
  EXPECT_TRUE(RunStartupCompaction());
  EXPECT_EQ(ReadIniSetting(ProgramFolder(), "sys", "dbcomp"), "2026-05-10");
  EXPECT_TRUE(fs::exists(folder.Path() + "newscc.bak"));
  EXPECT_FALSE(fs::exists(folder.Path() + "news_tmp.mdb"));
  Connection db(folder.DbPath());
  EXPECT_GT(db.Open("select count(1) as n from newstab")["n"].AsInt(), 0);
}

TEST_F(MaintenanceTest, ClearingKeepsKeywords) {
  OpenMainConnection();
  MainConnection().Execute("insert into keystrings(keyword,clsid,isvalid) values('kept',1,true)");
  MainConnection().Execute("insert into newstab(keyword,title,dtime,zt) values('kept','t',now(),0)");
  EXPECT_TRUE(ClearHistoryData());
  EXPECT_EQ(MainConnection().Open("select count(1) as n from newstab")["n"].AsInt(), 0);
  EXPECT_EQ(MainConnection().Open("select count(1) as n from keystrings where keyword='kept'")["n"].AsInt(), 1);
  EXPECT_EQ(prompts.back().text, "数据清除完成!"_gbk);
}

TEST_F(MaintenanceTest, ImportRefusesTheCurrentFileAndMissingFiles) {
  EXPECT_EQ(ImportOldDatabase(folder.DbPath()), OldDataImport::Refused);
  EXPECT_EQ(prompts.back().text, "不能引入自身数据库哦!"_gbk);
  EXPECT_EQ(ImportOldDatabase(folder.Path() + "none.mdb"), OldDataImport::Refused);
  EXPECT_EQ(prompts.back().text, folder.Path() + "none.mdb" + "文件不存在!"_gbk);
}

TEST_F(MaintenanceTest, ImportsAnOldSqliteDatabaseAndKeepsACopyOfTheCurrentOne) {
  const std::string old = folder.Path() + "old/news.mdb";
  fs::create_directories(folder.Path() + "old");
  fs::copy_file(folder.DbPath(), old);
  {
    Connection db(old);
    db.Execute("insert into keystrings(keyword,clsid,isvalid) values('from-old',1,true)");
  }
  OpenMainConnection();
  EXPECT_EQ(ImportOldDatabase(old), OldDataImport::Imported);
  EXPECT_EQ(prompts.back().text, "数据库引入成功,您需要重新启动本软件才能看到新数据!"_gbk);
  Connection db(folder.DbPath());
  EXPECT_EQ(db.Open("select count(1) as n from keystrings where keyword='from-old'")["n"].AsInt(), 1);
  bool kept = false;
  for (const auto& e : fs::directory_iterator(folder.Path()))
    kept |= e.path().filename().string().rfind("news_", 0) == 0 && e.path().extension() == ".bak";
  EXPECT_TRUE(kept);
}

TEST(JetImport, ReadsARealJetFileIntoSqlite) {
  const std::string fixtures = "/work/shared/fixtures/real/";
  if (!fs::exists(fixtures + "jet4-memo-dates.mdb")) GTEST_SKIP() << "no Jet fixture";
  TempProgramFolder folder;
  for (const char* name : {"jet4-memo-dates.mdb", "jet3-types.mdb", "jet4-unicode.mdb"}) {
    const std::string source = fixtures + name;
    ASSERT_TRUE(IsJetFile(source)) << name;
    const std::string target = folder.Path() + "converted.mdb";
    ASSERT_NO_THROW(ConvertJetDatabase(source, target)) << name;
    Connection db(target);
    int rows = 0;
    for (const auto& table : db.TableNames()) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db.Handle(), ("select count(*) from \"" + table + "\"").c_str(), -1, &st, nullptr);
      if (st && sqlite3_step(st) == SQLITE_ROW) rows += sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
    }
    EXPECT_GT(rows, 0) << name;
  }
  EXPECT_FALSE(IsJetFile(folder.DbPath()));
}
}  // namespace
