// Database maintenance: the start-up compaction, clearing collected items, and
// importing an old database (our own SQLite file, or a Jet file read with mdbtools).
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>

#include <sqlite3.h>

#include "client/app/app_context.h"
#include "client/maintenance/clear_data.h"
#include "client/maintenance/compaction.h"
#include "client/maintenance/copy_data.h"
#include "client/maintenance/jet_import.h"
#include "client/app/prompts.h"
#include "common/core/gbk.h"
#include "tests/support/real_fixtures.h"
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

const std::string kReal = RealFixturesDir();

TEST(JetImport, ReadsARealJetFileIntoSqlite) {
  const std::string fixtures = kReal;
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

// One text value of the converted file, as stored (UTF-8).
std::string StoredText(const std::string& file, const std::string& sql) {
  Connection db(file);
  sqlite3_stmt* st = nullptr;
  std::string out = "(no row)";
  if (sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    out = sqlite3_column_type(st, 0) == SQLITE_NULL ? "(null)" : reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  return out;
}

TEST(JetImport, Jet3TextIsReadAsGbkAndJet4TextAsItIs) {
  if (!fs::exists(kReal + "jet/ucanaccess-charsetGBK.mdb")) GTEST_SKIP() << "no Jet fixture in " << kReal;
  TempProgramFolder folder;
  const std::string target = folder.Path() + "converted.mdb";
  ConvertJetDatabase(kReal + "jet/ucanaccess-charsetGBK.mdb", target);
  EXPECT_EQ(StoredText(target, "select field1 from table1"), "GBK编码");
  ConvertJetDatabase(kReal + "jet/j02-jackcess-test2V2003-jet4.mdb", target);
  EXPECT_EQ(StoredText(target, "select PROJ_OPT_CURRENCY_SYMBOL from MSP_PROJECTS"), "£");
  EXPECT_EQ(StoredText(target, "select PROJ_PROP_TITLE from MSP_PROJECTS"), "Project1");
}

TEST(JetImport, ADateNoCalendarHoldsIsStoredEmptyAndCounted) {
  const std::string source = kReal + "jet/j04-ucanaccess-functionsV2000-jet4.mdb";
  if (!fs::exists(source)) GTEST_SKIP() << "no Jet fixture in " << kReal;
  TempProgramFolder folder;
  const std::string target = folder.Path() + "converted.mdb";
  EXPECT_EQ(ConvertJetDatabase(source, target).emptiedDates, 0);
  EXPECT_EQ(StoredText(target, "select date0 from t_funcs"), "2003-11-22 22:42:58");

  // The same file with the stored day number of that date made negative, a
  // date before any that mdbtools can convert.
  std::string bytes;
  {
    std::ifstream in(source, std::ios::binary);
    bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  const double serial = 37947 + (22 * 3600 + 42 * 60 + 58) / 86400.0;
  int patched = 0;
  for (std::size_t at = 0; at + 8 <= bytes.size(); ++at) {
    double v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    if (v > serial - 1e-6 && v < serial + 1e-6) {
      const double impossible = -700000;
      std::memcpy(bytes.data() + at, &impossible, sizeof impossible);
      ++patched;
    }
  }
  ASSERT_EQ(patched, 1);
  const std::string broken = folder.Path() + "broken.mdb";
  std::ofstream(broken, std::ios::binary) << bytes;
  EXPECT_EQ(ConvertJetDatabase(broken, target).emptiedDates, 1);
  EXPECT_EQ(StoredText(target, "select date0 from t_funcs"), "(null)");
  EXPECT_EQ(StoredText(target, "select descr from t_funcs"), "Show must go off");
  EXPECT_EQ(OldDataImportedText(1),
            "数据库引入成功,您需要重新启动本软件才能看到新数据!\n旧数据库中有1个日期超出了可以识别的范围，已留空。"_gbk);
  EXPECT_EQ(OldDataImportedText(0), "数据库引入成功,您需要重新启动本软件才能看到新数据!"_gbk);
}

TEST_F(MaintenanceTest, ADatabaseOfAnotherProductIsRefusedBeforeAnythingIsWritten) {
  const std::string other = folder.Path() + "other.mdb";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    for (const char* t : {"clstab", "keystrings", "newstab", "blogstab", "sysset"})
      sqlite3_exec(db, (std::string("create table ") + t + "(id int)").c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  const std::string text = folder.Path() + "notes.mdb";
  std::ofstream(text) << "not a database";
  struct Case {
    std::string path;
    std::string missing;
  };
  std::vector<Case> cases = {{other, "weblink、stockview"}, {text, "clstab、keystrings、newstab、blogstab、sysset、weblink、stockview"}};
  if (fs::exists(kReal + "jet/j04-ucanaccess-functionsV2000-jet4.mdb"))
    cases.push_back({kReal + "jet/j04-ucanaccess-functionsV2000-jet4.mdb",
                     "clstab、keystrings、newstab、blogstab、sysset、weblink、stockview"});
  const auto before = fs::last_write_time(folder.DbPath());
  for (const Case& c : cases) {
    const auto otherBefore = fs::exists(c.path) ? fs::file_size(c.path) : 0;
    EXPECT_EQ(ImportOldDatabase(c.path), OldDataImport::Refused) << c.path;
    EXPECT_EQ(GbkToUtf8(prompts.back().text), "引入旧版数据库失败!所选文件不是本软件的数据库，缺少数据表：" + c.missing);
    EXPECT_EQ(fs::file_size(c.path), otherBefore);
  }
  EXPECT_EQ(fs::last_write_time(folder.DbPath()), before);
  for (const auto& e : fs::directory_iterator(folder.Path()))
    EXPECT_FALSE(e.path().extension() == ".bak" || e.path().extension() == ".tmp") << e.path();
}
}  // namespace
