// Two members of a team on one server: what one member does to the keyword lists and
// the subscriptions (renames, adds, deletes) reaches the other member's trees while it
// runs, and the other member's open nodes and chosen node stay where they still exist.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <utility>

#include "client/app/app_context.h"
#include "client/app/client_settings.h"
#include "client/app/collector_control.h"
#include "client/app/prompts.h"
#include "client/dialogs/keyword_tree_menu.h"
#include "client/main_window/main_window.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "common/store/lists_notice.h"
#include "tests/client/collector_stand_in.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"
#include "tests/support/wait_for.h"

namespace {

// Finds a top-level node by its column-0 text. It returns nullptr when none matches, which lets
// WaitFor poll until a rename shows.
QTreeWidgetItem* Top(QTreeWidget* tree, const QString& text) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->text(0) == text) return tree->topLevelItem(i);
  return nullptr;
}

// A null top gives an empty list, so a failed lookup shows up as a mismatch rather than a crash.
QStringList Children(QTreeWidgetItem* top) {
  QStringList names;
  for (int i = 0; top && i < top->childCount(); ++i) names << top->child(i)->text(0);
  return names;
}

TEST(KeywordTreeNotice, AnotherMembersEditsReachTheTreeKeepingWhatIsOpenAndChosen) {
  PgCluster* cluster = PgCluster::Get();
  if (!cluster) GTEST_SKIP() << PgCluster::SkipReason();
  TempProgramFolder folder;
  PlaceStandInCollector(folder.Path());
  const StoreLocation store = UseServer(folder, cluster->NewShippedDatabase());
  SetPromptResponder([](const PromptRequest&) { return PromptReply{true, ""}; });
  Settings() = ClientSettings();
  {
    // These rows are written before the window exists, so the window's first fill of both trees
    // already shows them.
    Connection member(store);  // the other member's client
    member.Execute("insert into clstab(cls,iord) values('" + "分类1"_gbk + "',1)");
    const std::string cls = std::to_string(member.LastInsertId());
    member.Execute("insert into keystrings(keyword,clsid,isvalid,source) values('kept'," + cls + ",true,'')");
    member.Execute("insert into keystrings(keyword,clsid,isvalid,source) values('dropped'," + cls + ",true,'')");
    member.Execute("insert into ordertop(topname,iord) values('" + "栏目1"_gbk + "',1)");
    const std::string column = std::to_string(member.LastInsertId());
    member.Execute("insert into orderpage(webname,website,topid,isvalid) values('page','http://127.0.0.1:9/'," + column +
                   ",true)");

    TfrmMain window;
    ASSERT_TRUE(window.InitializeClient());
    // tmr2 is stopped right after the timers start, so of those timers only it stays idle during
    // the test.
    window.StartTimers();
    window.tmr2->stop();
    QTreeWidget* tree = window.TreeView1;
    // Edits are made only after the window listens. A PostgreSQL notification sent before LISTEN
    // is not delivered to that listener.
    ASSERT_TRUE(WaitFor([&] { return window.ListeningForLists(); }, 10000));
    QTreeWidgetItem* top = Top(tree, FromGbk("分类1"_gbk));
    ASSERT_NE(top, nullptr);
    top->setExpanded(true);
    for (int i = 0; i < top->childCount(); ++i)
      if (top->child(i)->text(0) == "kept") tree->setCurrentItem(top->child(i));
    QTreeWidget* subscriptions = window.TreeView2;
    ASSERT_NE(Top(subscriptions, FromGbk("栏目1"_gbk)), nullptr);
    Top(subscriptions, FromGbk("栏目1"_gbk))->setExpanded(true);

    member.Execute("update clstab set cls='" + "分类1改"_gbk + "' where clsid=" + cls);
    member.Execute("delete from keystrings where keyword='dropped'");
    member.Execute("insert into keystrings(keyword,clsid,isvalid,source) values('added'," + cls + ",true,'')");
    member.Execute("update ordertop set topname='" + "栏目1改"_gbk + "' where id=" + column);
    member.Execute("insert into orderpage(webname,website,topid,isvalid) values('page2','http://127.0.0.1:9/2'," +
                   column + ",true)");
    // A single announcement follows all five changes. The waits below poll up to 5 s for both
    // trees to show them.
    AnnounceListsEdited(member);

    ASSERT_TRUE(WaitFor([&] { return Top(tree, FromGbk("分类1改"_gbk)) != nullptr; }, 5000))
        << "the tree still reads the old name";
    QTreeWidgetItem* renamed = Top(tree, FromGbk("分类1改"_gbk));
    EXPECT_EQ(Top(tree, FromGbk("分类1"_gbk)), nullptr);
    // 'dropped' is gone and 'added' appears before 'kept'. The category node was refilled under
    // its new name yet stays expanded.
    EXPECT_EQ(Children(renamed), (QStringList{"added", "kept"}));
    EXPECT_TRUE(renamed->isExpanded());
    ASSERT_NE(tree->currentItem(), nullptr);
    // The chosen node is found again by its text, because 'kept' still exists after the refill.
    EXPECT_EQ(tree->currentItem()->text(0), "kept");
    ASSERT_TRUE(WaitFor([&] { return Top(subscriptions, FromGbk("栏目1改"_gbk)) != nullptr; }, 5000))
        << "the subscription tree still reads the old name";
    // The new page2 is listed before page, and the renamed column stays expanded.
    EXPECT_EQ(Children(Top(subscriptions, FromGbk("栏目1改"_gbk))), (QStringList{"page2", "page"}));
    EXPECT_TRUE(Top(subscriptions, FromGbk("栏目1改"_gbk))->isExpanded());

    // This member's own edits tell the others: a rename from the tree's menu (edited in
    // place, the tree not filled again) and the hook the edit windows call once stored.
    Connection other(store);
    ASSERT_TRUE(other.Listen(kListsChannel));
    // The responder now returns 分类2 as the typed text, which the menu's rename prompt takes as the
    // new name.
    SetPromptResponder([](const PromptRequest&) { return PromptReply{true, "分类2"_gbk}; });
    tree->setCurrentItem(Top(tree, FromGbk("分类1改"_gbk)));
    // Each of the three edits must produce at least one notification within 5 s. This includes the
    // menu rename, which changes the node in place without refilling the tree, and the two fill
    // hooks called with an empty argument.
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"rename from the menu", [&] { ModifyCategoryFromTree(tree, MainConnection()); }},
        {"edit window's hook", [] { ::FillKeywordTree(""); }},
        {"subscription windows' hook", [] { ::FillSubscriptionTree(""); }},
    };
    for (const auto& [name, edit] : edits) {
      edit();
      EXPECT_GT(other.WaitForNotifications(5000), 0) << name;
    }
    auto stored = member.Open("select cls from clstab where clsid=" + cls);
    // Reading the row back by clsid on the member connection confirms that the menu rename was
    // stored, not just shown.
    EXPECT_EQ(stored["cls"].AsString(), "分类2"_gbk);
    // The collector is stopped inside the block, before the window and the connections are
    // destroyed at its closing brace.
    StopCollector();
  }
  SetPromptResponder(nullptr);
  CloseAllConnections();
}

}  // namespace
