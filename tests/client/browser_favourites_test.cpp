// The favourites of the built-in browser: the commands over the store, and the
// window's tree, drag and drop and reuse, headless.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <memory>

#include "client/app/app_context.h"
#include "client/browser/browser_geometry.h"
#include "client/browser/browser_opener.h"
#include "client/browser/favourites.h"
#include "client/browser/browser_window.h"
#include "client/app/client_settings.h"
#include "client/app/prompts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Builds one string from the whole store, in the order LoadFavourites returns. Each folder gives
// "name:", then each page title followed by a comma, then ";". For example, folder A with pages p
// and q followed by an empty folder B gives "A:p,q,;B:;". An empty store gives "", which the tests
// compare against directly.
std::string Folders(Connection& db) {
  std::string out;
  for (const FavouriteFolder& f : LoadFavourites(db)) {
    out += f.name + ":";
    for (const FavouritePage& p : f.pages) out += p.title + ",";
    out += ";";
  }
  return out;
}

// Each test works on the main connection of its own temporary program folder, with both favourite
// tables emptied first, so folder order and page counts start from nothing.
class FavouritesTest : public ::testing::Test {
 protected:
  // The main connection has to be open before MainConnection() is taken. Pages are deleted before
  // folders.
  void SetUp() override {
    OpenMainConnection();
    db_ = &MainConnection();
    db_->Execute("delete from favorpage");
    db_->Execute("delete from favorcls");
  }
  // The responder is reset before anything else because the lambda set by Answer captures this
  // fixture. Connections are closed so the next test's SetUp opens the store afresh.
  void TearDown() override {
    SetPromptResponder({});
    CloseAllConnections();
  }
  // Every prompt answered: inputs with `typed`, questions with `yes`; texts recorded.
  void Answer(const std::string& typed, bool yes = true) {
    // Every prompt kind gets the same reply: accepted is `yes` and value is `typed`. A later
    // Answer replaces the responder, but shown_ keeps growing across calls, which is why later
    // checks look at shown_.back().
    SetPromptResponder([this, typed, yes](const PromptRequest& r) {
      shown_.push_back(r.text);
      PromptReply reply;
      reply.accepted = yes;
      reply.value = typed;
      return reply;
    });
  }

  // Built with the fixture, before SetUp opens the main connection, and destroyed only after
  // TearDown has closed it.
  TempProgramFolder folder_;
  // Points to the main connection; the fixture does not own it. It is set in SetUp and is not to
  // be used after TearDown.
  Connection* db_ = nullptr;
  // The text of every prompt shown since the test began, in order, across every Answer call.
  std::vector<std::string> shown_;
};

// Whitespace-only and empty folder names both land in the default folder. The first add creates
// that folder and the second reuses it, so Folders shows it once with both pages. " 新闻 " is
// trimmed to a folder of its own.
TEST_F(FavouritesTest, AnEmptyFolderNameFilesUnderTheDefaultFolderCreatedOnce) {
  FavouriteOutcome first = AddFavourite(*db_, "  ", "第一页"_gbk, "http://a.cn/");
  ASSERT_TRUE(first.ok()) << GbkToUtf8(first.message);
  EXPECT_EQ(first.name, "默认分类"_gbk);
  EXPECT_TRUE(AddFavourite(*db_, "", "第二页"_gbk, "http://b.cn/").ok());
  EXPECT_TRUE(AddFavourite(*db_, " 新闻 "_gbk, "第三页"_gbk, "http://a.cn/").ok());  // addresses may repeat
  EXPECT_EQ(Folders(*db_), "默认分类:第一页,第二页,;新闻:第三页,;"_gbk);
}

// The empty string and about:blank are refused with the same message, and nothing is stored, not
// even the default folder.
TEST_F(FavouritesTest, BlankAddressesCannotBeSaved) {
  for (const char* url : {"", "about:blank"}) {
    EXPECT_EQ(AddFavourite(*db_, "", "x", url).message, "不能收藏单条微博或空白地址的页面"_gbk);
  }
  EXPECT_EQ(Folders(*db_), "");
}

// The cases run in order against one store. Stripping spaces, quotes and question marks turns " my
// 'fo?lder ' " into "myfolder", so the second case collides with it. The third case is left with
// nothing once cleaned.
TEST_F(FavouritesTest, FolderNamesAreCleanedAndNewOnesMustBeUnique) {
  const struct {
    const char* typed;
    std::string message;
  } cases[] = {
      {" my 'fo?lder ' ", ""},
      {"myfolder", "收藏文件夹名[myfolder]已经存在,不能重复!"_gbk},
      {" ' ? ", "收藏文件夹名不能为空!"_gbk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // An empty message means the folder was added.
    EXPECT_EQ(AddFolder(*db_, c.typed).message, c.message);
  }
  EXPECT_EQ(Folders(*db_), "myfolder:;");
}

// Unlike AddFolder, RenameFolder accepts a name already in use. B renamed to " A " becomes a
// second folder named "A", told apart only by its id. DeleteFolder(a.id) then removes the first A
// together with its page p.
TEST_F(FavouritesTest, RenamingToAnExistingNameIsAcceptedAndDeletingTakesThePages) {
  const auto a = AddFolder(*db_, "A");
  AddFolder(*db_, "B");
  AddFavourite(*db_, "A", "p", "http://p.cn/");
  EXPECT_TRUE(RenameFolder(*db_, "B", " A ").ok());
  // The renamed folder keeps its place after the first A, so folders are listed in stored order,
  // not by name.
  EXPECT_EQ(Folders(*db_), "A:p,;A:;");
  EXPECT_TRUE(DeleteFolder(*db_, a.id).ok());
  EXPECT_EQ(Folders(*db_), "A:;");
  // The page of the deleted folder is gone from favorpage itself, not only from what
  // LoadFavourites returns.
  const Value pages = db_->Scalar("select count(*) from favorpage");
  EXPECT_EQ(Field(&pages, false).AsInt(), 0);
}

TEST_F(FavouritesTest, EditingMovesThePageAndRenamesIt) {
  AddFavourite(*db_, "A", "old", "http://p.cn/");
  const std::int64_t id = LoadFavourites(*db_)[0].pages[0].id;
  // An empty folder name files the page under the default folder, which is created here, and " new
  // " is trimmed. The old folder A stays, now empty, and the page keeps its address.
  EXPECT_TRUE(EditFavourite(*db_, id, "", " new ").ok());
  EXPECT_EQ(Folders(*db_), "A:;默认分类:new,;"_gbk);
  EXPECT_EQ(FavouriteById(*db_, id).url, "http://p.cn/");
}

TEST_F(FavouritesTest, TheWindowTreeMovesPagesDroppedOnAPageOfAnotherFolder) {
  AddFavourite(*db_, "A", "a1", "http://a1.cn/");
  AddFavourite(*db_, "B", "b1", "http://b1.cn/");
  AddFavourite(*db_, "A", "a2", "http://a2.cn/");
  // The pages are added in the order A, B, A, so the tree shows two folders, A then B, with page
  // items labelled "title_url".
  auto window = std::make_unique<Tfrmbrowser>();
  // Close must not delete the window, so the unique_ptr stays its only owner.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->RebuildTree();
  QTreeWidget* tree = window->findChild<QTreeWidget*>("TreeView1");
  ASSERT_TRUE(tree);
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  QTreeWidgetItem* folderA = tree->topLevelItem(0);
  QTreeWidgetItem* folderB = tree->topLevelItem(1);
  EXPECT_EQ(folderA->child(0)->text(0), "a1_http://a1.cn/");

  // A page dropped on a folder node is not a drop; on a page it moves.
  window->DropPage(folderA->child(0), folderB);
  EXPECT_EQ(Folders(*db_), "A:a1,a2,;B:b1,;");
  // Dropped on page b1, a1 leaves A and is appended at the end of B, not at b1's place. The tree
  // is updated in place, so folderB still points at a live item.
  window->DropPage(folderA->child(0), folderB->child(0));
  EXPECT_EQ(Folders(*db_), "A:a2,;B:a1,b1,;");
  ASSERT_EQ(folderB->childCount(), 2);
  EXPECT_EQ(folderB->child(1)->text(0), "a1_http://a1.cn/");   // the last of the target folder

  // Folder commands through the prompts.
  tree->setCurrentItem(nullptr);
  Answer("");
  window->RenameFolder();
  window->DeleteFavourite();
  EXPECT_EQ(shown_, (std::vector<std::string>{"请先选中要编辑的收藏文件夹名!"_gbk, "请选择要删除的收藏!"_gbk}));
  // The typed " C " is trimmed. The new folder is appended as the third top-level item and made
  // current.
  Answer(" C ");
  window->NewFolder();
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_EQ(tree->currentItem()->text(0), "C");
  tree->setCurrentItem(folderB);
  Answer("", true);
  // The question names the folder. Because it is answered yes, B goes along with a1, which was
  // moved there earlier.
  window->DeleteFolder();
  EXPECT_EQ(shown_.back(), "您确认要删除收藏文件夹[B]及其下面的所有收藏页面么?"_gbk);
  EXPECT_EQ(Folders(*db_), "A:a2,;C:;");
  EXPECT_EQ(tree->topLevelItemCount(), 2);
  // The favourites menu follows the tree and holds two actions once two folders are left.
  EXPECT_EQ(window->FavouritesMenu()->actions().size(), 2);

  // Nothing loaded yet: the page cannot be saved.
  Answer("");
  // No page has been loaded, so the window's address is blank and AddCurrentPage gets the same
  // refusal as AddFavourite.
  window->AddCurrentPage();
  EXPECT_EQ(shown_.back(), "不能收藏单条微博或空白地址的页面"_gbk);

  // The multimedia switch flips the session setting, not the database.
  const bool before = Settings().multimedia;
  // Toggling twice brings the value back, so the session setting is left as it was found.
  window->ToggleMultimedia();
  EXPECT_EQ(Settings().multimedia, !before);
  window->ToggleMultimedia();
  EXPECT_EQ(Settings().multimedia, before);
}

TEST_F(FavouritesTest, OpenInBrowserReusesTheOneWindow) {
  // A known 640x480 size is set first, so the 900 read after closing can only come from the close.
  Settings().bwidth = 640;
  Settings().bheight = 480;
  OpenInBrowser("about:blank#one");
  Tfrmbrowser* first = OpenBrowserWindow();
  ASSERT_TRUE(first);
  OpenInBrowser("about:blank#two");
  // A second OpenInBrowser reuses the open window and only replaces the address in Edit1. The
  // favourites tree stays hidden until ShowFavourites.
  EXPECT_EQ(OpenBrowserWindow(), first);
  EXPECT_EQ(first->findChild<QLineEdit*>("Edit1")->text(), "about:blank#two");
  EXPECT_EQ(first->findChild<QTreeWidget*>("TreeView1")->isHidden(), true);
  ShowFavourites();
  EXPECT_EQ(OpenBrowserWindow(), first);
  EXPECT_FALSE(first->findChild<QTreeWidget*>("TreeView1")->isHidden());

  // Closing stores the box (the window is larger than 100 pixels both ways).
  first->setGeometry(30, 40, 900, 600);
  first->close();
  // Delivering the deferred-delete events destroys the closed window, after which
  // OpenBrowserWindow reports none. The width was written to both the settings and the sysset row.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(OpenBrowserWindow(), nullptr);
  EXPECT_EQ(Settings().bwidth, 900);
  EXPECT_EQ(db_->Open("select bwidth from sysset")["bwidth"].AsInt(), 900);
}

TEST_F(FavouritesTest, OnlyABoxLargerThan100PixelsBothWaysIsStored) {
  const struct {
    int width, height;
    bool kept;
  } cases[] = {{101, 101, true}, {100, 500, false}, {500, 100, false}, {800, 700, true}};
  // Each case resets the settings copy and the sysset row to 1,1,2,2 before saving the box
  // 10,20,w,h. A size is stored only when both sides exceed 100. So 101x101 and 800x700 are kept,
  // while 100x500 and 500x100 leave every value at its reset.
  for (const auto& c : cases) {
    ClientSettings s;
    s.bleft = s.btop = 1;
    s.bwidth = s.bheight = 2;
    db_->Execute("update sysset set bleft=1,btop=1,bwidth=2,bheight=2");
    SaveBrowserGeometry(s, db_, 10, 20, c.width, c.height);
    const Recordset row = db_->Open("select bleft,bwidth,bheight from sysset");
    EXPECT_EQ(s.bwidth, c.kept ? c.width : 2) << c.width << "x" << c.height;
    EXPECT_EQ(row["bwidth"].AsInt(), c.kept ? c.width : 2);
    EXPECT_EQ(row["bleft"].AsInt(), c.kept ? 10 : 1);
  }
}

}  // namespace
