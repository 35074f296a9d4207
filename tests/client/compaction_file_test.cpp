// The start-up compaction of a large file writes one copy, the compacted one: the
// file before it stays as newscc.bak under a second name, whole and apart from the
// new news.mdb.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "client/app/app_context.h"
#include "client/app/prompts.h"
#include "client/maintenance/compaction.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/store/file_checks.h"
#include "common/util/ini.h"
#include "tests/support/temp_program_folder.h"

namespace fs = std::filesystem;

namespace {

ino_t Inode(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(CompactionFile, TheFileBeforeIsKeptAsNewsccBakNotCopied) {
  TempProgramFolder folder;
  SetPromptResponder([](const PromptRequest&) { return PromptReply{true, ""}; });
  SetFixedNow(DateTime::FromParts(2026, 5, 10, 9, 0));
  {
    Connection db(folder.DbPath());
    const std::string filler(100000, 'x');
    for (int i = 0; i < 70; ++i)
      db.Execute("insert into newstab(keyword,title,nrzy,dtime,zt) values('k','t'," + Q(filler) + ",now(),1)");
    db.Execute("delete from newstab where id % 2 = 0");  // room for the compaction to give back
    // the last rows stay in the journal: they must reach both files
    db.Execute("insert into newstab(keyword,title,dtime,zt) values('k','last',now(),1)");
  }
  WriteIniSetting(ProgramFolder(), "sys", "dbcomp", "2026-05-01");
  const long long items = CountItems(folder.DbPath());
  const ino_t before = Inode(folder.DbPath());
  const auto size = fs::file_size(folder.DbPath());

  ASSERT_TRUE(RunStartupCompaction());
  const std::string kept = folder.Path() + "newscc.bak";
  // the journal went into the file before it got its second name
  for (const char* left : {"news_tmp.mdb", "newscc.bak-wal", "news.mdb-wal"})
    EXPECT_FALSE(fs::exists(folder.Path() + left)) << left;
  EXPECT_EQ(Inode(kept), before);
  EXPECT_NE(Inode(folder.DbPath()), before);
  EXPECT_EQ(fs::hard_link_count(kept), 1u);
  EXPECT_EQ(CountItems(kept), items);
  EXPECT_EQ(CountItems(folder.DbPath()), items);
  EXPECT_TRUE(QuickCheck(kept));
  EXPECT_TRUE(QuickCheck(folder.DbPath()));
  EXPECT_LT(fs::file_size(folder.DbPath()), size);
  SetPromptResponder(nullptr);
  CloseAllConnections();
  ClearFixedNow();
}

// A large file with a small share of free pages is not rewritten: the day is noted
// and the file stays as it was; once a quarter of it is free, the copy is made.
TEST(CompactionFile, ALargeFileIsCopiedOnlyWhenAGoodShareOfItIsFree) {
  TempProgramFolder folder;
  SetPromptResponder([](const PromptRequest&) { return PromptReply{true, ""}; });
  SetFixedNow(DateTime::FromParts(2026, 5, 10, 9, 0));
  const int rows = 80;
  {
    Connection db(folder.DbPath());
    const std::string filler(1000000, 'x');
    for (int i = 0; i < rows; ++i)
      db.Execute("insert into newstab(keyword,title,nrzy,dtime,zt) values('k','t'," + Q(filler) + ",now(),1)");
    db.Execute("delete from newstab where id % 10 = 0");  // a tenth free
  }
  ASSERT_GE(fs::file_size(folder.DbPath()), kCompactAlwaysBelowBytes);
  WriteIniSetting(ProgramFolder(), "sys", "dbcomp", "2026-05-01");
  const ino_t before = Inode(folder.DbPath());

  EXPECT_FALSE(RunStartupCompaction());
  EXPECT_EQ(ReadIniSetting(ProgramFolder(), "sys", "dbcomp"), "2026-05-10");
  EXPECT_EQ(Inode(folder.DbPath()), before);
  EXPECT_FALSE(fs::exists(folder.Path() + "newscc.bak"));
  EXPECT_FALSE(fs::exists(folder.Path() + "news_tmp.mdb"));
  EXPECT_FALSE(RunStartupCompaction());  // and not again within five days

  {
    Connection db(folder.DbPath());
    db.Execute("delete from newstab where id % 10 in (1, 2, 3)");
  }
  SetFixedNow(DateTime::FromParts(2026, 5, 15, 9, 0));
  const auto size = fs::file_size(folder.DbPath());
  EXPECT_TRUE(RunStartupCompaction());
  EXPECT_EQ(ReadIniSetting(ProgramFolder(), "sys", "dbcomp"), "2026-05-15");
  EXPECT_LT(fs::file_size(folder.DbPath()), size * 3 / 4);
  EXPECT_EQ(CountItems(folder.DbPath()), rows * 6 / 10);
  EXPECT_TRUE(fs::exists(folder.Path() + "newscc.bak"));
  SetPromptResponder(nullptr);
  CloseAllConnections();
  ClearFixedNow();
}

}  // namespace
