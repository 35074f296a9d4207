// The common links: duplicate rules over the store and the panel's commands.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>

#include "client/links/links_panel.h"
#include "client/links/weblinks.h"
#include "client/app/prompts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Flattens the links into "name=site;" in LoadLinks order, so one string comparison checks both
// the content and the order.
std::string Links(Connection& db) {
  std::string out;
  for (const WebLink& l : LoadLinks(db)) out += l.name + "=" + l.site + ";";
  return out;
}

// SetUp skips without a server, then empties weblink and seeds two links. Every prompt's text is
// recorded in shown_ and answered with a default reply. TearDown removes the responder by passing
// an empty function.
class LinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (store_.ServerMissing()) GTEST_SKIP() << PgCluster::SkipReason();
    db_.Execute("delete from weblink");
    AddLink(db_, "新浪"_gbk, "http://www.sina.com.cn");
    AddLink(db_, "搜狐"_gbk, "http://www.sohu.com");
    SetPromptResponder([this](const PromptRequest& r) {
      shown_.push_back(r.text);
      return PromptReply{};
    });
  }
  void TearDown() override { SetPromptResponder({}); }

  TempProgramFolder folder_;
  FixtureStore store_{folder_};
  // db_ is initialised from store_, so it must stay declared after store_.
  Connection& db_ = *store_;
  std::vector<std::string> shown_;
};

// A new link is refused when its name or its address already exists, with the same message for
// either case. An empty message means it was added, and the new link goes after the seeded ones.
TEST_F(LinksTest, NamesAndAddressesStayUnique) {
  const struct {
    const char* what;
    std::string name, site, message;
  } adds[] = {
      {"address under another name", "别名"_gbk, "http://www.sina.com.cn",
       "网站:别名 或网址:http://www.sina.com.cn已经存在,不能重复添加!"_gbk},
      {"name with another address", "新浪"_gbk, "http://other.cn", "网站:新浪 或网址:http://other.cn已经存在,不能重复添加!"_gbk},
      {"new", "人民网"_gbk, "http://www.people.com.cn", ""},
  };
  for (const auto& c : adds) EXPECT_EQ(AddLink(db_, c.name, c.site), c.message) << c.what;
  EXPECT_EQ(Links(db_), "新浪=http://www.sina.com.cn;搜狐=http://www.sohu.com;人民网=http://www.people.com.cn;"_gbk);

  const WebLink sina = *LinkByName(db_, "新浪"_gbk);
  // The link's own id is left out of the duplicate check, so saving a link with its own name and
  // address passes. Taking another link's address is refused.
  EXPECT_EQ(EditLink(db_, sina.id, "新浪"_gbk, "http://www.sina.com.cn"), "") << "its own name and address";
  EXPECT_EQ(EditLink(db_, sina.id, "新浪"_gbk, "http://www.sohu.com"),
            "网站:新浪 或网址:http://www.sohu.com已经存在,不能重复!"_gbk);
  EXPECT_EQ(EditLink(db_, sina.id, "新浪财经"_gbk, "http://finance.sina.com.cn"), "");
  EXPECT_EQ(LinkByName(db_, "新浪财经"_gbk)->site, "http://finance.sina.com.cn");
  // After the rename the old name finds nothing.
  EXPECT_FALSE(LinkByName(db_, "新浪"_gbk));
}

TEST_F(LinksTest, TheOpeningFollowsPageopenstyle) {
  EXPECT_EQ(OpeningFor("系统内部"_gbk), LinkOpening::MainPane);
  EXPECT_EQ(OpeningFor("指定浏览器"_gbk), LinkOpening::ChosenBrowser);
  EXPECT_EQ(OpeningFor("默认浏览器"_gbk), LinkOpening::DefaultBrowser);
  // An empty style falls back to the default browser.
  EXPECT_EQ(OpeningFor(""), LinkOpening::DefaultBrowser);
}

TEST_F(LinksTest, ThePanelAddsEditsDeletesAndOpensByName) {
  LinksPanel panel(db_);
  QListWidget* list = panel.findChild<QListWidget*>("ListView1");
  ASSERT_TRUE(list);
  panel.Fill();
  ASSERT_EQ(list->count(), 2);

  std::vector<std::string> captions;
  SiteEntry answer{"人民网"_gbk, "http://www.people.com.cn"};
  // The panel's site dialog is replaced. Each call records "caption/preset name/preset address"
  // and returns the current `answer`.
  panel.SetSitePrompt([&](QWidget*, const std::string& caption, const SiteEntry& preset) {
    captions.push_back(caption + "/" + preset.name + "/" + preset.address);
    return std::optional<SiteEntry>(answer);
  });

  // Nothing selected: only "新增网站&" is enabled.
  list->clearSelection();
  panel.UpdateMenu();
  for (const char* name : {"N6", "N9", "N8"}) EXPECT_FALSE(panel.findChild<QAction*>(name)->isEnabled()) << name;
  EXPECT_TRUE(panel.findChild<QAction*>("N7")->isEnabled());

  panel.AddSite();
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(ToGbk(list->item(2)->text()), "人民网"_gbk);
  answer = {"另一个"_gbk, "http://www.sina.com.cn"};
  // The address is already taken, so no row is added. The refusal reaches the user through the
  // prompt responder, where shown_ captures it.
  panel.AddSite();
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(shown_.back(), "网站:另一个 或网址:http://www.sina.com.cn已经存在,不能重复添加!"_gbk);

  list->setCurrentRow(0);
  panel.UpdateMenu();
  EXPECT_TRUE(panel.findChild<QAction*>("N9")->isEnabled());
  answer = {"新浪网"_gbk, "http://www.sina.com.cn"};
  panel.EditSelected();
  // The edit dialog is preset with the selected row's name and address, and the list row takes the
  // new name.
  EXPECT_EQ(captions.back(), "编辑常用网站信息/新浪/http://www.sina.com.cn"_gbk);
  EXPECT_EQ(ToGbk(list->item(0)->text()), "新浪网"_gbk);

  panel.SetOpenStyle("系统内部"_gbk);
  QSignalSpy opened(&panel, &LinksPanel::openSite);
  // The panel does not open the site itself. It emits openSite with the address and the opening
  // chosen from the style set just before.
  panel.OpenSelected();
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(opened[0][0].toString(), "http://www.sina.com.cn");
  EXPECT_EQ(opened[0][1].value<LinkOpening>(), LinkOpening::MainPane);

  // The selected row (新浪网) is deleted from both the list and the store.
  panel.DeleteSelected();
  EXPECT_EQ(list->count(), 2);
  EXPECT_EQ(Links(db_), "搜狐=http://www.sohu.com;人民网=http://www.people.com.cn;"_gbk);
  EXPECT_EQ(captions.front(), "新增常用网址//http://"_gbk);
}

}  // namespace
