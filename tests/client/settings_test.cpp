// The settings dialog: ranges, program checks, restart requests and the two-step save.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "client/app/client_settings.h"
#include "client/dialogs/settings_dialog.h"
#include "client/dialogs/settings_rules.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "common/util/ini.h"
#include "tests/support/message_box_answerer.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Text that is empty or not a whole number ("", "abc", "7x") gives 50, which is also the lower
// bound, so these cases do not tell a fallback from clamping. Surrounding spaces are ignored, and
// " 80 " gives 80.
TEST(SyssetRules, NumbersKeepInsideTheirRange) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"75", 75}, {"49", 50}, {"101", 100}, {"", 50}, {"abc", 50}, {"7x", 50}, {" 80 ", 80}};
  for (const Case& c : cases) EXPECT_EQ(ClampToRange(std::string(c.text), 50, 100), c.expected) << c.text;
  // The integer form clamps the same way: 0 in the range 1..365 gives 1.
  EXPECT_EQ(ClampToRange(0, 1, 365), 1);
}

// Trading programs are judged by name and executability: "TRADE.EXE" is refused while "trade.exe"
// passes without existing. The browser needs a path only when the open style is the chosen-browser
// one, and that path must exist and be executable.
TEST(SyssetRules, ProgramPathsAreChecked) {
  TempProgramFolder folder;
  const std::string browser = folder.Path() + "mybrowser";
  { std::ofstream(browser) << "#!/bin/sh\n"; }
  // owner_all gives the script its execute bit. notes.txt keeps the default permissions and so
  // counts as not executable.
  std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
  const std::string plain = folder.Path() + "notes.txt";
  { std::ofstream(plain) << "x"; }
  const std::string chosen = "指定浏览器"_gbk, inside = "系统内部"_gbk;
  struct Case {
    std::string jysoft, explorer, style, message;
  } cases[] = {
      {"/opt/trade/TRADE.EXE", "", inside, "交易软件名无效，必须是可执行文件!"_gbk},
      {"/opt/trade/trade.exe", "", inside, ""},
      {browser, "", inside, ""},
      {plain, "", inside, "交易软件名无效，必须是可执行文件!"_gbk},
      {"", folder.Path() + "missing", inside, "指定浏览器程序不存在！"_gbk},
      {"", plain, inside, "指定浏览器程序无效，必须是可执行文件!"_gbk},
      {"", "", chosen, "请选择指定的浏览器！"_gbk},
      {"", browser, chosen, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ValidateSysset(c.jysoft, c.explorer, c.style).message, c.message) << c.jysoft << c.explorer;
}

// A symlink resolves to the canonical target, a .desktop file to the quoted Exec path without the
// trailing %u, and a plain file to itself.
TEST(SyssetRules, ShortcutsStandForTheirPrograms) {
  TempProgramFolder folder;
  const std::string target = folder.Path() + "trader";
  { std::ofstream(target) << "x"; }
  std::filesystem::create_symlink(target, folder.Path() + "trader-link");
  { std::ofstream(folder.Path() + "trader.desktop") << "[Desktop Entry]\nName=T\nExec=\"" << target << "\" %u\n"; }
  EXPECT_EQ(ShortcutTarget(folder.Path() + "trader-link"), std::filesystem::canonical(target).string());
  EXPECT_EQ(ShortcutTarget(folder.Path() + "trader.desktop"), target);
  EXPECT_EQ(ShortcutTarget(target), target);

  // A Windows shortcut: header with HasLinkInfo, link information with a local base path.
  std::string lnk(76, '\0');
  // A 76-byte header is followed by a 28-byte link-information block, then the base path and its
  // terminating null.
  lnk[0] = 0x4C;
  lnk[20] = 0x02;
  std::string info(28, '\0');
  const std::string base = "C:\\trade\\x.exe";
  // The block's total length: 28 + 14 characters of "C:\trade\x.exe" + 1 null = 43.
  info[0] = static_cast<char>(28 + base.size() + 1);
  info[4] = 28;
  info[8] = 1;
  info[16] = 28;
  lnk += info + base + '\0';
  { std::ofstream(folder.Path() + "x.lnk", std::ios::binary) << lnk; }
  EXPECT_EQ(ShortcutTarget(folder.Path() + "x.lnk"), base);
}

// SetUp opens the folder's file database and loads the global Settings from it, which the dialog
// then reads.
class SyssetDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    db = std::make_unique<Connection>(folder.DbPath());
    Settings() = LoadClientSettings(*db);
  }
  template <typename W>
  W* Find(TfrmSysset& d, const char* name) {
    W* w = d.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // The two-step save: the OK click validates, then ApplyAccepted stores. The result tells whether
  // the dialog accepted.
  bool Confirm(TfrmSysset& d) {
    d.show();
    Find<QPushButton>(d, "Button1")->click();
    d.ApplyAccepted();
    return d.Accepted();
  }
  // Reads a column of the first sysset row as text.
  std::string Column(const char* name) { return db->Open("select * from sysset")[name].AsString(); }
  bool CustLogExists() { return std::filesystem::exists(folder.Path() + "cust.log"); }

  TempProgramFolder folder;
  std::unique_ptr<Connection> db;
};

// The category count and the proxy port are saved without a restart request, so no cust.log is
// written.
TEST_F(SyssetDialog, DisplayOnlyChangesSaveWithoutRestart) {
  TfrmSysset d(*db);
  d.show();
  Find<QSpinBox>(d, "SpinEdit3")->setValue(50);
  // The proxy port typed with the keyboard, without a click into the field.
  QSpinBox* port = Find<QSpinBox>(d, "SpinEdit12");
  port->setValue(8080);
  EXPECT_FALSE(d.RestartRequested());
  ASSERT_TRUE(Confirm(d));
  EXPECT_EQ(Column("clsnum"), "50");
  EXPECT_EQ(Column("proxport"), "8080");
  EXPECT_EQ(Settings().clsnum, 50);
  EXPECT_FALSE(CustLogExists());
}

// Toggling the news box requests a restart, and so does merely clicking into Edit2 before any text
// changes.
TEST_F(SyssetDialog, CollectionControlsRequestARestart) {
  TfrmSysset d(*db);
  d.show();
  QCheckBox* news = Find<QCheckBox>(d, "CheckBox2");
  news->setChecked(!news->isChecked());
  EXPECT_TRUE(d.RestartRequested());

  TfrmSysset d2(*db);
  d2.show();
  QTest::mouseClick(Find<QLineEdit>(d2, "Edit2"), Qt::LeftButton);
  EXPECT_TRUE(d2.RestartRequested());
}

// Out-of-range or unknown stored values are shown corrected: days 0 shows as 1, newinfo 'x' as
// "关闭", and an empty multiKey as no selection. Saving twice keeps the corrections: st0 becomes 2,
// 'other' becomes the default browser, and bk0 is taken from Settings rather than from the column.
// autorefreshtime 999 and OrderCjfs stay as stored.
TEST_F(SyssetDialog, StoredValuesAreShownAndSavedUnderTheDialogsRules) {
  db->Execute("update sysset set days=0, newinfo='x', multiKey='', bk0='" + "仅限自定义信息源网站"_gbk +
              "', st0=0, webopenstyle='other', autorefreshtime=999, OrderCjfs='" + "快速采集"_gbk + "'");
  Settings() = LoadClientSettings(*db);
  Settings().bk0 = "不限网站"_gbk;  // the client never reads this column back
  TfrmSysset d(*db);
  EXPECT_EQ(Find<QSpinBox>(d, "SpinEdit5")->value(), 1);
  EXPECT_EQ(Find<QComboBox>(d, "ComboBox2")->currentText(), QStringLiteral("关闭"));
  EXPECT_EQ(Find<QComboBox>(d, "ComboBox13")->currentIndex(), -1);
  // The second round saves what the first round saved and must leave it unchanged.
  for (int round = 0; round < 2; ++round) {
    TfrmSysset again(*db);
    ASSERT_TRUE(Confirm(again));
  }
  EXPECT_EQ(Column("days"), "1");
  EXPECT_EQ(Column("newinfo"), "关闭"_gbk);
  EXPECT_EQ(Column("multiKey"), "");
  EXPECT_EQ(Column("bk0"), "不限网站"_gbk);
  EXPECT_EQ(Column("st0"), "2");
  EXPECT_EQ(Column("webopenstyle"), "默认浏览器"_gbk);
  EXPECT_EQ(Column("autorefreshtime"), "999");
  EXPECT_EQ(Column("OrderCjfs"), "快速采集"_gbk);
}

// Each refusal shows one message, dismissed with OK, and leaves Accepted false. Choosing the
// chosen-browser style enables Button6, but with no browser path the dialog is still refused.
TEST_F(SyssetDialog, RefusalsKeepTheDialogOpen) {
  Settings().jysoft = "/opt/trade/TRADE.EXE";
  TfrmSysset d(*db);
  MessageBoxAnswerer answers(QMessageBox::Ok);
  d.show();
  Find<QPushButton>(d, "Button1")->click();
  EXPECT_FALSE(d.Accepted());
  ASSERT_EQ(answers.Texts().size(), 1);
  EXPECT_EQ(answers.Texts()[0], QStringLiteral("交易软件名无效，必须是可执行文件!"));

  Settings().jysoft.clear();
  TfrmSysset d2(*db);
  d2.show();
  Find<QComboBox>(d2, "ComboBox4")->setCurrentText(QStringLiteral("指定浏览器"));
  EXPECT_TRUE(Find<QPushButton>(d2, "Button6")->isEnabled());
  Find<QPushButton>(d2, "Button1")->click();
  EXPECT_FALSE(d2.Accepted());
  EXPECT_EQ(answers.Texts().last(), QStringLiteral("请选择指定的浏览器！"));
}

// The name is typed key by key and the debug box ticked, and both request a restart. Confirming
// writes them under [sys] in news.ini and creates cust.log.
TEST_F(SyssetDialog, NameAndDebugSwitchGoToTheSettingsFile) {
  TfrmSysset d(*db);
  d.show();
  QLineEdit* name = Find<QLineEdit>(d, "edt1");
  name->clear();
  QTest::keyClicks(name, "Monitor");
  Find<QCheckBox>(d, "CheckBox10")->setChecked(true);
  EXPECT_TRUE(d.RestartRequested());
  ASSERT_TRUE(Confirm(d));
  EXPECT_EQ(ReadIniSetting(folder.Path(), "sys", "softname"), "Monitor");
  EXPECT_EQ(ReadIniSetting(folder.Path(), "sys", "Detail"), "Yes");
  EXPECT_TRUE(CustLogExists());
}

}  // namespace
