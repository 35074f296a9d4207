// A damaged news.mdb at start, the seven daily backups and their restore, and
// what the client says when the disk is full.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/app/app_context.h"
#include "client/app/disk_full_notice.h"
#include "client/app/prompts.h"
#include "client/main_window/store_status.h"
#include "client/maintenance/daily_backups.h"
#include "client/maintenance/file_restore.h"
#include "client/maintenance/restore_backup.h"
#include "client/startup/damaged_file.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/store/file_checks.h"
#include "common/util/disk_state.h"
#include "tests/support/damaged_file.h"
#include "tests/support/temp_program_folder.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh program folder. The constructor installs a prompt responder that records
// every PromptRequest and answers Yes/No questions from the front of `answers`. It also pins the
// clock to 2026-12-13 09:00, so the renamed files the tests expect carry that date. The destructor
// undoes this in reverse order, and it runs before the folder member is destroyed, because members
// go after the destructor body.
struct FileRecovery : ::testing::Test {
  TempProgramFolder folder;
  std::vector<PromptRequest> prompts;
  std::vector<bool> answers;  // Yes/No answers in order; Yes when they run out
  FileRecovery() {
    SetPromptResponder([this](const PromptRequest& r) {
      prompts.push_back(r);
      bool yes = true;
      // Only YesNo prompts take an answer from the queue. Any other kind always gets yes, so a
      // plain message shown between two questions does not shift the answers.
      if (r.kind == PromptKind::YesNo && !answers.empty()) {
        yes = answers.front();
        answers.erase(answers.begin());
      }
      return PromptReply{yes, ""};
    });
    SetFixedNow(DateTime::FromParts(2026, 12, 13, 9, 0));
  }
  ~FileRecovery() override {
    SetPromptResponder(nullptr);
    // All connections are closed here, while the folder still exists, because the folder member is
    // destroyed only after this body.
    CloseAllConnections();
    ClearFixedNow();
  }
  bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// Nine startup backups are made, dated Dec 1 to Dec 9, and 10 items are added before the one of
// Dec 5. Only seven are kept, newest first, so Dec 1 and Dec 2 are pushed out. The front one (Dec
// 9) holds 60 items and the back one (Dec 3) holds 50.
TEST_F(FileRecovery, SevenDailyBackupsEachCheckedBeforeItReplacesAnOlderOne) {
  FillItems(folder.DbPath(), 50);
  for (int day = 1; day <= 9; ++day) {
    if (day == 5) FillItems(folder.DbPath(), 10);
    ASSERT_TRUE(MakeStartupBackup(DateTime::FromParts(2026, 12, day, 9, 0)));
  }
  std::vector<BackupFile> list = ListBackups();
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list.front().date, "2026-12-09");
  EXPECT_EQ(list.back().date, "2026-12-03");
  EXPECT_EQ(list.front().items, 60);
  EXPECT_EQ(list.back().items, 50);
  EXPECT_GT(list.front().bytes, 0u);
  EXPECT_EQ(CountItems(folder.Path() + "news.bak"), 60);  // news.bak: the newest

  // A damaged file makes no backup and pushes none out.
  DamagePages(folder.DbPath(), 4);
  // A false return is turned into a throw, so the expectation holds whether MakeStartupBackup
  // reports the failure by its result or throws by itself.
  EXPECT_ANY_THROW(if (!MakeStartupBackup(DateTime::FromParts(2026, 12, 10, 9, 0))) throw 1);
  list = ListBackups();
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list.front().date, "2026-12-09");
  // news.bak still passes QuickCheck, so the damaged file did not overwrite the newest good copy.
  EXPECT_TRUE(QuickCheck(folder.Path() + "news.bak"));
}

// The Dec 12 backup holds 300 items, and 2000 more are added afterwards (2300 in the file). A
// count of exactly 300 after repair therefore proves the file came from the backup.
TEST_F(FileRecovery, DamagedFileAtStartIsRestoredFromTheLastGoodBackup) {
  FillItems(folder.DbPath(), 300);
  ASSERT_TRUE(MakeStartupBackup(DateTime::FromParts(2026, 12, 12, 9, 0)));
  FillItems(folder.DbPath(), 2000);
  DamagePages(folder.DbPath(), 4);
  // Damage is reported both when no error text is given and when the text is a "malformed" error
  // from the engine.
  ASSERT_TRUE(DatabaseDamaged(""));
  EXPECT_TRUE(DatabaseDamaged("database disk image is malformed: select top 1 * from keystrings"));

  // With the default yes answers there are two prompts. The first asks to restore and names the
  // backup date, its item count and the name the damaged file is kept under. The second reports
  // the result.
  EXPECT_TRUE(OfferDamagedFileRepair());
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].caption, "数据文件已损坏"_gbk);
  EXPECT_TRUE(Contains(prompts[0].text, "数据文件 news.mdb 已经损坏"_gbk));
  EXPECT_TRUE(Contains(prompts[0].text, "备份日期：2026-12-12，其中有 300 条信息"_gbk));
  EXPECT_TRUE(Contains(prompts[0].text, "news.damaged-2026-12-13.mdb"));
  EXPECT_TRUE(Contains(prompts[1].text, "恢复后的信息：300 条"_gbk));
  EXPECT_TRUE(Contains(prompts[1].text, "成功恢复数据库，需要退出后重新启动本软件!"_gbk));
  // The engine's raw error wording never reaches the user in any prompt.
  for (const auto& p : prompts) EXPECT_FALSE(Contains(p.text, "malformed"));
  EXPECT_TRUE(fs::exists(folder.Path() + "news.damaged-2026-12-13.mdb"));
  EXPECT_TRUE(QuickCheck(folder.DbPath()));
  EXPECT_EQ(CountItems(folder.DbPath()), 300);
}

// With no backup, the offer falls back to reading the rows that can still be read. Four damaged
// pages out of 3000 items must still leave more than 1500 items.
TEST_F(FileRecovery, WithoutABackupTheReadableRowsAreRecovered) {
  FillItems(folder.DbPath(), 3000);
  DamagePages(folder.DbPath(), 4);
  // The count is taken from the damaged file itself. The same ItemCountText formatting must then
  // appear in the result message, once for the count before and once for the count after.
  const long long before = CountItems(folder.DbPath());
  EXPECT_TRUE(OfferDamagedFileRepair());
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_TRUE(Contains(prompts[0].text, "是否从损坏的文件中读出尚能读取的数据"_gbk));
  EXPECT_TRUE(Contains(prompts[1].text, "恢复前的信息："_gbk + ItemCountText(before)));
  EXPECT_TRUE(IntegrityCheck(folder.DbPath()));
  const long long after = CountItems(folder.DbPath());
  EXPECT_GT(after, 1500);
  EXPECT_TRUE(Contains(prompts[1].text, "恢复后的信息："_gbk + ItemCountText(after)));
  EXPECT_TRUE(fs::exists(folder.Path() + "news.damaged-2026-12-13.mdb"));
  // The recovered file opens as any other.
  Connection db(folder.DbPath());
  EXPECT_EQ(db.Open("select count(1) as n from newstab where keyword='k'")["n"].AsInt(), after);
}

// Declining the restore and then declining the salvage produces a third prompt, which says the
// offer comes back at the next start. No renamed copy is made and the call returns false.
TEST_F(FileRecovery, DecliningBothLeavesTheFileAndSaysWhatHappens) {
  FillItems(folder.DbPath(), 100);
  ASSERT_TRUE(MakeStartupBackup(Now()));
  DamagePages(folder.DbPath(), 2);
  answers = {false, false};
  EXPECT_FALSE(OfferDamagedFileRepair());
  ASSERT_EQ(prompts.size(), 3u);
  EXPECT_TRUE(Contains(prompts[2].text, "下次启动时会再次提供恢复办法"_gbk));
  EXPECT_FALSE(fs::exists(folder.Path() + "news.damaged-2026-12-13.mdb"));
}

// The current file holds 45 items (40 plus 5) and the backup holds 40. After the restore the
// current file is kept aside as news.replaced-2026-12-13.mdb, and it still holds 45.
TEST_F(FileRecovery, ChosenBackupIsRestoredAndTheCurrentFileKeptAside) {
  FillItems(folder.DbPath(), 40);
  ASSERT_TRUE(MakeStartupBackup(DateTime::FromParts(2026, 12, 11, 9, 0)));
  FillItems(folder.DbPath(), 5);
  // The main connection is opened first, so the restore runs while that connection is open.
  OpenMainConnection();
  const std::vector<BackupFile> list = ListBackups();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(RestoreChosenBackup(list[0]));
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_TRUE(Contains(prompts[0].text, "用 2026-12-11 的备份（40 条信息）替换当前的数据文件吗"_gbk));
  EXPECT_TRUE(Contains(prompts[1].text, "恢复前的信息：45 条"_gbk));
  EXPECT_TRUE(Contains(prompts[1].text, "恢复后的信息：40 条"_gbk));
  EXPECT_EQ(CountItems(folder.Path() + "news.replaced-2026-12-13.mdb"), 45);
  EXPECT_EQ(CountItems(folder.DbPath()), 40);
}

// The status text stays empty until a full disk is published, and it goes empty again when the
// state is cleared. The free space is shown in KB (12*1024 bytes gives "12 KB"). The notice uses
// MB with one decimal: 3*1024*1024/2 = 1572864 bytes gives "1.5 MB".
TEST_F(FileRecovery, StatusBarAndMessagesOfAFullDisk) {
  PrepareDiskState();
  EXPECT_EQ(StoreStatusText(nullptr, Now(), 12 * 1024), "");
  PublishDiskState(nullptr, true, Now());
  EXPECT_EQ(StoreStatusText(nullptr, Now(), 12 * 1024), "磁盘已满，采集暂停（剩余 12 KB）"_gbk);
  PublishDiskState(nullptr, false, Now());
  EXPECT_EQ(StoreStatusText(nullptr, Now(), 12 * 1024), "");
  EXPECT_EQ(DiskFullNoticeText("页面"_gbk, 3 * 1024 * 1024 / 2),
            "磁盘已满，页面没能保存（磁盘剩余 1.5 MB）。\n请删除不需要的文件，腾出磁盘空间后再试。"_gbk);
}

}  // namespace
