// The management windows driven headless: controls found by objectName, prompts
// answered by script, nested dialogs filled by the modal driver, and a stand-in
// collector in the program folder that notes each start.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/app/cust_log.h"
#include "client/dialogs/subscribed_pages_window.h"
#include "client/dialogs/keyword_dialog.h"
#include "client/dialogs/site_dialog.h"
#include "client/dialogs/categories_window.h"
#include "client/dialogs/keyword_sources_picker.h"
#include "client/dialogs/filter_words_window.h"
#include "client/dialogs/keywords_window.h"
#include "client/dialogs/keyword_tree_menu.h"
#include "client/dialogs/sources_window.h"
#include "client/list_rules/keyword_rules.h"
#include "client/list_rules/name_list.h"
#include "client/widgets/list_picker.h"
#include "client/widgets/select_grid.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "tests/client/collector_stand_in.h"
#include "tests/client/dialogs_driver.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/pg_session.h"
#include "tests/support/temp_program_folder.h"

namespace {

class DialogsWindows : public ::testing::Test {
 protected:
  // All members are built before this body runs. The store needs the folder, db refers to the
  // store's connection, the collector script is written into the folder, and the prompt script and
  // modal driver are installed.
  DialogsWindows() {
    db.Execute("delete from keystrings");
    db.Execute("delete from clstab");
    db.Execute("delete from websource");
    db.Execute("delete from orderpage");
    db.Execute("delete from ordertop");
  }

  // The constructor has already run its deletes by the time SetUp runs; SetUp only skips the test
  // body when there is no server.
  void SetUp() override {
    if (store.ServerMissing()) GTEST_SKIP() << PgCluster::SkipReason();
  }

  // Starts of the stand-in collector, waiting up to `waitMs` for at least `expected`.
  int CollectorStarts(int expected, int waitMs = 3000) { return collector.Starts(expected, waitMs); }

  // Reads the whole customer log; a missing file gives "".
  std::string CustLogText() {
    std::ifstream in(CustLogPath());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A missing control records a failure naming it, but the pointer, null included, is still
  // returned.
  template <typename T>
  static T* Child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // Clicking a button runs its handler before returning, including any modal dialog it opens.
  static void Click(QWidget* w, const char* name) { Child<QPushButton>(w, name)->click(); }

  // Runs `body` once the dialog's event loop is up, then closes the dialog.
  static void RunModal(QDialog& dialog, std::function<void()> body) {
    QTimer::singleShot(0, &dialog, [&] {
      body();
      dialog.reject();
    });
    dialog.exec();
  }

  // Adds the name through the shared list rules and reads its clsid back by name.
  int AddCategory(const std::string& name) {
    AddName(db, CategoryList(), name);
    return db.Open("select clsid from clstab where cls=" + Q(name))["clsid"].AsInt();
  }

  TempProgramFolder folder;
  FixtureStore store{folder};
  Connection& db = *store;
  // A script named gleanery that appends a line to starts.txt each time it is started, so tests
  // can count collector restarts.
  CountingCollector collector{folder.Path()};
  PromptScript prompts;
  ModalDriver modals;
};

TEST_F(DialogsWindows, AddKeyNormalisesRefusesDuplicatesAndKeepsGoing) {
  AddCategory("国内"_gbk);
  AddCategory("国际"_gbk);
  TfrmAddKey dialog(db);
  // The category passed in is preselected. The sources box starts with its built-in text and is
  // replaced here to avoid the quick search.
  dialog.Prepare("国际"_gbk);
  EXPECT_EQ(ToGbk(Child<QComboBox>(&dialog, "ComboBox1")->currentText()), "国际"_gbk);
  EXPECT_EQ(ToGbk(Child<QPlainTextEdit>(&dialog, "Memo1")->toPlainText()), "系统内置"_gbk);
  Child<QPlainTextEdit>(&dialog, "Memo1")->setPlainText(FromGbk("默认"_gbk));  // no quick search
  auto* edit = Child<QLineEdit>(&dialog, "Edit1");
  // The full-width comma becomes a space and the question mark is dropped, so "油价，上涨?" is stored
  // as "油价 上涨". The dialog stays open with the box cleared for the next entry.
  edit->setText(FromGbk("油价，上涨?"_gbk));
  Click(&dialog, "BitBtn1");
  EXPECT_TRUE(dialog.Saved());
  EXPECT_TRUE(edit->text().isEmpty());  // "连续录入": cleared for the next one, still open
  EXPECT_EQ(db.Open("select keyword from keystrings")["keyword"].AsString(), "油价 上涨"_gbk);

  // A plain comma normalises to the same keyword, so it is refused with exactly one message and
  // the count stays at 1.
  edit->setText(FromGbk("油价,上涨"_gbk));
  Click(&dialog, "BitBtn1");
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0], "关键词[油价 上涨]已经存在，不能重复!"_gbk);
  EXPECT_EQ(db.Open("select * from keystrings").RecordCount(), 1);

  // Enter in the keyword box saves.
  edit->setText(FromGbk("天气"_gbk));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(db.Open("select * from keystrings").RecordCount(), 2);
  EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(DialogsWindows, SourcePickerIsPresetFromTheListAndBuildsItsResult) {
  db.Execute("insert into webgroup(groupname) values('体育')"_gbk);
  db.Execute("insert into webgroup(groupname) values('财经')"_gbk);
  TfrmeditSource picker(db);
  // The trimmed name ticks its group. Groups are listed newest first, and CheckBox1 starts
  // unticked.
  picker.Preset(" 体育 "_gbk);
  auto* groups = Child<QListWidget>(&picker, "CheckListBox1");
  EXPECT_FALSE(Child<QCheckBox>(&picker, "CheckBox1")->isChecked());
  ASSERT_EQ(groups->item(0)->text(), FromGbk("财经"_gbk));  // newest first
  EXPECT_EQ(groups->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(groups->item(1)->checkState(), Qt::Checked);
  Child<QCheckBox>(&picker, "CheckBox1")->setChecked(true);
  // Select-all then confirm, inside the dialog's own loop. The result lists the two groups
  // inserted here plus the list's other entries, in list order.
  RunModal(picker, [&] {
    Click(&picker, "btnAll");
    Click(&picker, "BitBtn1");
  });
  EXPECT_EQ(picker.Result(), "系统内置,财经,体育,默认"_gbk);  // every group, in list order
}

TEST_F(DialogsWindows, TreeAddedKeywordIsEnabledAndCancelStillRestartsTheCollector) {
  int clsid = AddCategory("国内"_gbk);
  QTreeWidget tree;
  // The category id is kept in UserRole on the node; the command reads the category from the tree.
  auto* node = new QTreeWidgetItem(&tree, QStringList{FromGbk("国内"_gbk)});
  node->setData(0, Qt::UserRole, clsid);
  tree.setCurrentItem(node);

  // The category combo and CheckBox1 are disabled because the category comes from the tree. Even
  // with CheckBox2 unticked, the keyword is stored enabled, and the collector is started once.
  modals.Then([&](QDialog* d) {
    EXPECT_FALSE(Child<QComboBox>(d, "ComboBox1")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>(d, "CheckBox1")->isEnabled());
    Child<QCheckBox>(d, "CheckBox2")->setChecked(false);
    Child<QPlainTextEdit>(d, "Memo1")->setPlainText(FromGbk("默认"_gbk));
    Child<QLineEdit>(d, "Edit1")->setText("abc");
    Click(d, "BitBtn1");
  });
  AddKeywordFromTree(&tree, db);
  EXPECT_TRUE(db.Open("select isvalid from keystrings where keyword='abc'")["isvalid"].AsBool());
  EXPECT_EQ(CollectorStarts(1), 1);

  // Cancelling the dialog still restarts the collector, a second start, and the log notes the
  // addition.
  modals.Then([&](QDialog* d) { Click(d, "BitBtn2"); });
  AddKeywordFromTree(&tree, db);
  EXPECT_EQ(CollectorStarts(2), 2);
  EXPECT_NE(CustLogText().find("新增关键词:"_gbk), std::string::npos);

  tree.clearSelection();
  tree.setCurrentItem(nullptr);
  // With no current item, the command only asks for a category first.
  AddKeywordFromTree(&tree, db);
  EXPECT_EQ(prompts.messages.back(), "请先选择好分类栏目!"_gbk);
}

TEST_F(DialogsWindows, TreeCategoryAndKeywordCommandsKeepTreeAndTableTogether) {
  int clsid = AddCategory("国内"_gbk);
  AddCategory("国际"_gbk);
  db.Execute("insert into keystrings(keyword,clsid,isvalid,source) values('k'," + std::to_string(clsid) + ",true,'')");
  QTreeWidget tree;
  auto* category = new QTreeWidgetItem(&tree, QStringList{FromGbk("国内"_gbk)});
  auto* keyword = new QTreeWidgetItem(category, QStringList{"k"});
  keyword->setData(0, Qt::UserRole, db.Open("select id from keystrings")["id"].AsInt());

  // On a category that still holds a keyword, deletion is refused; on a category node, "delete
  // keyword" asks for a keyword. Renaming to an existing name is refused, while " 国 内 新 " loses
  // every space and keeps its clsid.
  tree.setCurrentItem(category);
  DeleteCategoryFromTree(&tree, db);
  EXPECT_EQ(prompts.messages.back(), "分类栏目中包含有关键词,不能删除.请先删除该分类栏目下所属的关键词!"_gbk);
  DeleteKeywordFromTree(&tree, db);
  EXPECT_EQ(prompts.messages.back(), "请选择要删除的关键词!"_gbk);
  prompts.Type("国际"_gbk);
  ModifyCategoryFromTree(&tree, db);
  EXPECT_EQ(prompts.messages.back(), "分类栏目名:国际已经存在，不能重复!"_gbk);
  prompts.Type(" 国 内 新 "_gbk);
  ModifyCategoryFromTree(&tree, db);
  EXPECT_EQ(category->text(0), FromGbk("国内新"_gbk));
  EXPECT_EQ(CategoryIdOf(db, "国内新"_gbk), clsid);

  tree.setCurrentItem(keyword);
  // Deleting the keyword removes both its tree node and its row, and restarts the collector once.
  // The empty category can then go, and CategoryIdOf gives 0 for a missing name.
  DeleteKeywordFromTree(&tree, db);
  EXPECT_EQ(category->childCount(), 0);
  EXPECT_TRUE(db.Open("select * from keystrings").IsEmpty());
  EXPECT_EQ(CollectorStarts(1), 1);

  tree.setCurrentItem(category);
  DeleteCategoryFromTree(&tree, db);
  EXPECT_EQ(tree.topLevelItemCount(), 0);
  EXPECT_EQ(CategoryIdOf(db, "国内新"_gbk), 0);

  prompts.Type("新类"_gbk);
  // The new category is given the highest iord and becomes current with its id in UserRole.
  AddCategoryFromTree(&tree, db);
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  EXPECT_EQ(tree.currentItem()->text(0), FromGbk("新类"_gbk));
  EXPECT_EQ(tree.currentItem()->data(0, Qt::UserRole).toInt(), CategoryIdOf(db, "新类"_gbk));
  EXPECT_EQ(db.Open("select iord from clstab where cls='新类'"_gbk)["iord"].AsInt(),
            db.Open("select max(iord) as m from clstab")["m"].AsInt());
}

TEST_F(DialogsWindows, BatchCommandsWithNothingTickedOnlySayWhy) {
  AddCategory("国内"_gbk);
  db.Execute("insert into keystrings(keyword,clsid,isvalid,source) select 'k',clsid,true,'' from clstab");
  db.Execute(
      "insert into websource(webname,website,newstype,groupname,isvalid,idepth) values('s','http://s.com','新闻','默认',true,1)"_gbk);
  Tfrmkeyword keywords(db);
  TfrmWebSource sources(db);
  TfrmOrderPage pages(db);
  TfrmFilter filters(db);
  struct Case {
    QWidget* window;
    const char* button;
    std::string message;
  };
  // Each case clicks one batch button and checks the newest message. Afterwards no question has
  // been asked, no window counts as changed, and the keyword row survives the batch-delete button.
  for (const Case& c : {Case{&keywords, "BitBtn6", "请先勾选需要批量修改启用状态的关键词!"_gbk},
                        Case{&keywords, "BitBtn7", "请先勾选需要批量修改分类栏目的关键词!"_gbk},
                        Case{&keywords, "BitBtn9", "请先勾选需要批量修改采集来源的关键词!"_gbk},
                        Case{&keywords, "BitBtn10", "请先勾选需要批量删除的关键词!"_gbk},
                        Case{&sources, "btnBatchDepth", "请先勾选需要批量修改采集方式的网站!"_gbk},
                        Case{&sources, "btnBatchType", "请先勾选需要批量修改类别的网站!"_gbk},
                        Case{&sources, "btnBatchGroup", "请先勾选需要批量修改分组的网站!"_gbk},
                        Case{&sources, "btnBatchEnabled", "请先勾选需要批量修改启用状态的网站!"_gbk},
                        Case{&pages, "btnBatchColumn", "请先勾选需要批量修改所属栏目的网页!"_gbk},
                        Case{&pages, "btnBatchMode", "请先勾选需要批量修改采集方式的订阅网页!"_gbk},
                        Case{&pages, "btnBatchEnabled", "请先勾选需要批量修改启用状态的订阅网页!"_gbk},
                        Case{&filters, "BitBtn6", "请先勾选需要批量修改启用状态的过滤词!"_gbk},
                        Case{&filters, "BitBtn10", "请先勾选需要批量删除的过滤词!"_gbk}}) {
    Click(c.window, c.button);
    EXPECT_EQ(prompts.messages.back(), c.message) << c.window->objectName().toStdString() << " " << c.button;
  }
  EXPECT_EQ(modals.Pending(), 0u);
  EXPECT_TRUE(prompts.questions.empty());
  EXPECT_FALSE(keywords.Changed() || sources.Changed() || pages.Changed() || filters.Changed());
  EXPECT_EQ(db.Open("select * from keystrings").RecordCount(), 1);
}

TEST_F(DialogsWindows, KeywordBatchEnableChangesTickedRowsOnly) {
  AddCategory("国内"_gbk);
  for (const char* k : {"a", "b", "c"})
    db.Execute(std::string("insert into keystrings(keyword,clsid,isvalid,source) select '") + k +
               "',clsid,true,'' from clstab");
  Tfrmkeyword window(db);
  SelectGrid* grid = window.Grid();
  ASSERT_EQ(grid->RowCount(), 3);
  // Only "b" is ticked. The driver unticks CheckBox1 in the batch dialog and confirms, so only b
  // is disabled, in both the table and the grid, while seltab.chk is left alone.
  grid->SetTicked(grid->FindRow("keyword", "b"), true);
  modals.Then([&](QDialog* d) {
    Child<QCheckBox>(d, "CheckBox1")->setChecked(false);
    Click(d, "BitBtn1");
  });
  Click(&window, "BitBtn6");
  EXPECT_TRUE(window.Changed());
  EXPECT_EQ(db.Open("select keyword from keystrings where isvalid=false")["keyword"].AsString(), "b");
  EXPECT_EQ(db.Open("select * from keystrings where isvalid=false").RecordCount(), 1);
  EXPECT_FALSE(grid->Bool(grid->FindRow("keyword", "b"), "isvalid"));
  EXPECT_EQ(db.Open("select chk from seltab")["chk"].AsBool(), false);  // ticks stay in the window
}

// A database error ends a batch at the failing row: the rows before it are changed in
// the table and the grid, the failing row and those after it in neither.
TEST_F(DialogsWindows, BatchEnableStopsAtAFailingRowAndItsGridRowShowsWhatIsStored) {
  AddCategory("国内"_gbk);
  db.Execute("delete from filterstring");
  for (const char* k : {"a", "b", "c"}) {
    db.Execute(std::string("insert into keystrings(keyword,clsid,isvalid,source) select '") + k +
               "',clsid,true,'' from clstab");
    db.Execute(std::string("insert into filterstring(filter,isvalid) values('") + k + "',true)");
  }
  // A trigger that refuses the update of row "b", in each engine's own words.
  for (const std::string table : {"keystrings", "filterstring"}) {
    const std::string field = table[0] == 'k' ? "keyword" : "filter";
    if (db.OnServer()) {
      ASSERT_TRUE(RunAsAdministrator(
          StoreLocationIn(folder.Path()).server,
          "CREATE FUNCTION refuse_b_" + table + "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF OLD." + field +
              " = 'b' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$; CREATE TRIGGER refuse_b_" + table +
              " BEFORE UPDATE ON " + table + " FOR EACH ROW EXECUTE FUNCTION refuse_b_" + table + "()"));
    } else {
      db.Execute("create trigger refuse_b_" + table + " before update on " + table + " when old.id=(select id from " +
                 table + " where " + field + "='b') begin select raise(abort, 'refused'); end");
    }
  }
  Tfrmkeyword keywords(db);
  TfrmFilter filters(db);
  struct Case {
    GridListWindow* window;
    const char* table;
    const char* field;
  };
  for (const Case& c : {Case{&keywords, "keystrings", "keyword"}, Case{&filters, "filterstring", "filter"}}) {
    SCOPED_TRACE(c.table);
    SelectGrid* grid = c.window->Grid();
    ASSERT_EQ(grid->RowCount(), 3);
    // All three rows are ticked and disabled in one batch. Each grid value must match the stored
    // one. Rows before "b" in grid order become false, while b and every row after it stay true;
    // with order a, b, c, only a changes.
    grid->TickAll(true);
    modals.Then([&](QDialog* d) {
      Child<QCheckBox>(d, "CheckBox1")->setChecked(false);
      Click(d, "BitBtn1");
    });
    Click(c.window, "BitBtn6");
    EXPECT_TRUE(c.window->Changed());
    const std::string first = grid->Text(0, c.field);
    for (int row = 0; row < grid->RowCount(); ++row) {
      const std::string name = grid->Text(row, c.field);
      const bool stored =
          db.Open(std::string("select isvalid from ") + c.table + " where " + c.field + "=" + Q(name))["isvalid"].AsBool();
      EXPECT_EQ(grid->Bool(row, "isvalid"), stored) << name;
      EXPECT_EQ(stored, name == "b" || (row > grid->FindRow(c.field, "b"))) << name;
    }
    // This makes sure at least one row was changed before the failing one.
    EXPECT_NE(first, "b");  // the first ticked row came before the failing one
  }
}

TEST_F(DialogsWindows, KeywordWindowDeletesWithPurgeAndRestartsOnlyAfterAChange) {
  AddCategory("国内"_gbk);
  db.Execute("insert into keystrings(keyword,clsid,isvalid,source) select 'on',clsid,true,'' from clstab");
  db.Execute("insert into keystrings(keyword,clsid,isvalid,source) select 'off',clsid,false,'' from clstab");
  db.Execute("insert into newstab(keyword,title,url) values('off','t','http://x/1')");
  // Closed with nothing changed, so no start appears within 500 ms.
  modals.Then([&](QDialog* d) { d->close(); });
  OpenKeywordManager(nullptr, db);
  EXPECT_EQ(CollectorStarts(1, 500), 0);

  modals.Then([&](QDialog* d) {
    auto* window = static_cast<Tfrmkeyword*>(d);
    window->Grid()->SetCurrentRow(window->Grid()->FindRow("keyword", "on"));
    Click(d, "BitBtn2");
    // Queued on the dialog so the close click runs only after the delete step has returned, inside
    // the dialog's loop.
    QTimer::singleShot(0, d, [d] { Click(d, "BitBtn3"); });
  });
  OpenKeywordManager(nullptr, db);
  EXPECT_EQ(prompts.questions.back(), "您确定要删除关键词：on吗?"_gbk);
  EXPECT_EQ(db.Open("select keyword from keystrings")["keyword"].AsString(), "off");
  // Disabled keywords lose their items, so the news row of "off" is purged along with the delete.
  EXPECT_TRUE(db.Open("select * from newstab where keyword='off'").IsEmpty());  // items of disabled keywords go
  EXPECT_EQ(CollectorStarts(1), 1);
  EXPECT_NE(CustLogText().find("关键词管理界面修改关键词，重启采集程序:"_gbk), std::string::npos);
}

TEST_F(DialogsWindows, AddingKeywordWithoutCategoriesIsRefused) {
  Tfrmkeyword window(db);
  // With no category at all, adding a keyword is refused before any dialog opens.
  Click(&window, "BitBtn1");
  EXPECT_EQ(prompts.messages.back(), "请先新增分类栏目[点击窗口最上面的管理分类栏目]!"_gbk);
}

TEST_F(DialogsWindows, SourceWindowStoresNormalisedAddressesAndOffersRealGroups) {
  db.Execute("insert into webgroup(groupname) values('体育')"_gbk);
  {
    TfrmWebSource window(db);
    modals.Then([&](QDialog* d) {
      Child<QLineEdit>(d, "Edit1")->setText("Sina");
      Child<QLineEdit>(d, "Edit2")->setText("WWW.Sina.com.cn/News");
      Click(d, "BitBtn1");
    });
    Click(&window, "btnAdd");
    // scheme and host in lower case, the path as typed
    EXPECT_EQ(db.Open("select website from websource")["website"].AsString(), "http://www.sina.com.cn/News");
    EXPECT_EQ(window.Grid()->RowCount(), 1);

    window.Grid()->TickAll(true);
    QStringList offered;
    // The batch group dialog offers the group inserted here and the default group, then is
    // rejected.
    modals.Then([&](QDialog* d) {
      auto* list = Child<QComboBox>(d, "ComboBox1");
      for (int i = 0; i < list->count(); ++i) offered << list->itemText(i);
      d->reject();
    });
    Click(&window, "btnBatchGroup");
    EXPECT_EQ(offered, (QStringList{FromGbk("体育"_gbk), FromGbk("默认"_gbk)}));

    // Closed with the close box after a change: the opener restarts the collector.
    EXPECT_TRUE(window.Changed());
  }
  modals.Then([&](QDialog* d) { d->close(); });
  OpenWebSourceManager(nullptr, db);
  EXPECT_EQ(CollectorStarts(1, 500), 0);  // no change this time

  // The inner step is queued while the outer one runs, so it takes the add dialog that btnAdd
  // opens. It then queues the manager's close, and the change restarts the collector once.
  modals.Then([&](QDialog* d) {
    modals.Then([&](QDialog* add) {
      Child<QLineEdit>(add, "Edit1")->setText("Two");
      Child<QLineEdit>(add, "Edit2")->setText("two.com.cn");
      Click(add, "BitBtn1");
      QTimer::singleShot(0, d, [d] { d->close(); });
    });
    Click(d, "btnAdd");
  });
  OpenWebSourceManager(nullptr, db);
  EXPECT_EQ(CollectorStarts(1), 1);
  EXPECT_EQ(CustLogText().find("自定义信息源修改"_gbk), std::string::npos);  // only "确  定" logs
}

TEST_F(DialogsWindows, SourceEditKeepsOwnValuesAndRefusesAnothersAddress) {
  db.Execute(
      "insert into websource(webname,website,newstype,groupname,isvalid,idepth) values('a','http://a.com','新闻','默认',true,2)"_gbk);
  db.Execute(
      "insert into websource(webname,website,newstype,groupname,isvalid,idepth) values('b','http://bb.com.cn','论坛','默认',true,0)"_gbk);
  TfrmWebSource window(db);
  SelectGrid* grid = window.Grid();
  EXPECT_EQ(grid->Text(grid->FindRow("webname", "a"), "cjfs"), "深度采集"_gbk);
  grid->SetCurrentRow(grid->FindRow("webname", "a"));

  // The combo's index 0 stands for idepth 2. Another row's address, differing only in host case,
  // is refused with a message naming the edited source and the clashing address, and nothing
  // counts as changed.
  modals.Then([&](QDialog* d) {
    EXPECT_EQ(Child<QComboBox>(d, "ComboBox2")->currentIndex(), 0);  // idepth 2 = "深度采集"
    Child<QLineEdit>(d, "Edit2")->setText("BB.com.cn");
    Click(d, "BitBtn1");
  });
  Click(&window, "btnEdit");
  EXPECT_EQ(prompts.messages.back(), "网站:a 或网址:http://bb.com.cn已经存在,不能重复!"_gbk);
  EXPECT_FALSE(window.Changed());

  modals.Then([&](QDialog* d) {
    // Index 1 stores idepth 1, which the grid shows as the quick mode, and marks the window
    // changed.
    Child<QLineEdit>(d, "Edit2")->setText("A.com/News");
    Child<QComboBox>(d, "ComboBox2")->setCurrentIndex(1);
    Click(d, "BitBtn1");
  });
  Click(&window, "btnEdit");
  Recordset rs = db.Open("select * from websource where webname='a'");
  EXPECT_EQ(rs["website"].AsString(), "http://a.com/News");
  EXPECT_EQ(rs["idepth"].AsInt(), 1);
  EXPECT_EQ(grid->Text(grid->CurrentRow(), "cjfs"), "快速采集"_gbk);
  EXPECT_TRUE(window.Changed());

  // A source must belong to a group.
  db.Execute("delete from webgroup");
  // With no group left, adding is refused with the message, the dialog is rejected, and two rows
  // remain.
  modals.Then([&](QDialog* d) {
    Child<QLineEdit>(d, "Edit1")->setText("c");
    Child<QLineEdit>(d, "Edit2")->setText("cc.com.cn");
    Click(d, "BitBtn1");
    d->reject();
  });
  Click(&window, "btnAdd");
  EXPECT_EQ(prompts.messages.back(), "请设立一个分组，如果确实不需要分组，就设一个默认分组也行哦。"_gbk);
  EXPECT_EQ(db.Open("select * from websource").RecordCount(), 2);
}

TEST_F(DialogsWindows, SubscriptionsNeedAColumnAndValidAddresses) {
  TfrmOrderPage window(db);
  // With no column set, the add is refused before any dialog opens.
  Click(&window, "btnAdd");
  EXPECT_EQ(prompts.messages.back(), "订阅栏目尚未设置，请先设置好栏目!"_gbk);
  EXPECT_EQ(modals.Pending(), 0u);

  AddName(db, ColumnList(), "博客"_gbk);
  struct Case {
    const char* address;
    std::string message;
  } cases[] = {
      {"http://a.com//b", "网址输入有错，请仔细检查!"_gbk},
      {"news.sina.com.cn/abc", "抱歉，系统怀疑该网址非博客，请重新归类!"_gbk},
  };
  for (const Case& c : cases) {
    // Messages are counted before each case, so each refusal must add exactly one message while
    // the dialog stays open.
    size_t shown = prompts.messages.size();
    modals.Then([&](QDialog* d) {
      Child<QLineEdit>(d, "Edit1")->setText("page");
      Child<QLineEdit>(d, "Edit2")->setText(c.address);
      Click(d, "BitBtn1");
      EXPECT_TRUE(d->isVisible());  // refused: the dialog stays open
      d->reject();
    });
    Click(&window, "btnAdd");
    ASSERT_EQ(prompts.messages.size(), shown + 1) << c.address;
    EXPECT_EQ(prompts.messages.back(), c.message) << c.address;
  }
  modals.Then([&](QDialog* d) {
    Child<QLineEdit>(d, "Edit1")->setText("page");
    Child<QLineEdit>(d, "Edit2")->setText("Blog.Sina.com.cn/u/123");
    Click(d, "BitBtn1");
  });
  Click(&window, "btnAdd");
  Recordset rs = db.Open("select * from vworderpage");
  ASSERT_FALSE(rs.IsEmpty());
  EXPECT_EQ(rs["website"].AsString(), "http://blog.sina.com.cn/u/123");
  EXPECT_EQ(rs["topname"].AsString(), "博客"_gbk);
  EXPECT_EQ(rs["cjfs"].AsString(), "快速采集"_gbk);
  EXPECT_TRUE(window.Changed());
}

TEST_F(DialogsWindows, SubscriptionWindowRestartsTheCollectorOnlyAfterAChange) {
  AddName(db, ColumnList(), "财经"_gbk);
  db.Execute(
      "insert into orderpage(webname,website,topid,isvalid,cjfs) select 'p','http://p.com/a',id,true,'快速采集' from ordertop"_gbk);
  modals.Then([&](QDialog* d) { d->close(); });
  OpenOrderPageManager(nullptr, db);
  EXPECT_EQ(CollectorStarts(1, 500), 0);

  // Deletion is confirmed with yes, then OK is clicked after the delete returns. This removes the
  // row, restarts the collector once and writes the log line.
  prompts.yes = true;
  modals.Then([&](QDialog* d) {
    Click(d, "btnDelete");
    QTimer::singleShot(0, d, [d] { Click(d, "btnOk"); });
  });
  OpenOrderPageManager(nullptr, db);
  EXPECT_EQ(prompts.questions.back(), "您确定要删除订阅网页：p吗?"_gbk);
  EXPECT_TRUE(db.Open("select * from orderpage").IsEmpty());
  EXPECT_EQ(CollectorStarts(1), 1);
  EXPECT_NE(CustLogText().find("订阅网站修改，重启采集程序:"_gbk), std::string::npos);
}

TEST_F(DialogsWindows, FilterModifyCancelledStillCountsAndRestartsTheCollector) {
  modals.Then([&](QDialog* d) {
    // The input box of the modify button is cancelled, yet the window still counts as changed and
    // restarts the collector.
    prompts.Cancel();
    Click(d, "btn1");
    QTimer::singleShot(0, d, [d] { Click(d, "BitBtn3"); });
  });
  OpenFilterManager(nullptr, db);
  EXPECT_EQ(CollectorStarts(1), 1);
  EXPECT_NE(CustLogText().find("过滤词修改，重启采集程序:"_gbk), std::string::npos);

  modals.Then([&](QDialog* d) { Click(d, "BitBtn3"); });
  OpenFilterManager(nullptr, db);
  // The second open changes nothing, so after waiting 300 ms the count is still 1.
  EXPECT_EQ(CollectorStarts(2, 300), 1);
}

TEST_F(DialogsWindows, CategoryWindowMovesRowsAndStopsAtTheEnds) {
  int a = AddCategory("甲"_gbk);
  int b = AddCategory("乙"_gbk);
  TfrmCls window(db);
  SelectGrid* grid = window.Grid();
  grid->SetCurrentRow(0);
  // MoveClick(-1) on the first row does nothing. MoveClick(1) swaps rows 0 and 1 and leaves the
  // current row at 0, which now holds b.
  window.MoveClick(-1);  // the first row cannot go up
  EXPECT_FALSE(window.Changed());
  window.MoveClick(1);
  EXPECT_TRUE(window.Changed());
  EXPECT_EQ(grid->Int(0, "clsid"), b);
  EXPECT_EQ(grid->Int(1, "clsid"), a);
  EXPECT_EQ(grid->CurrentRow(), 0);  // on the row the moved one was swapped with
}

}  // namespace
