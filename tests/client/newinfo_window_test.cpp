// The pop-up list window: its rows, closing itself when empty, and the tick's
// pop-up that opens at most one window and none while alerts are closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>

#include "client/newinfo/newinfo_popup.h"
#include "client/newinfo/new_items_window.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"

namespace {

std::vector<NewInfoRow> TwoRows() {
  return {{"alpha", "有3条新闻网页信息您未阅读"_gbk}, {"alpha", "有2条微博您未阅读"_gbk}};
}

void CloseAll() {
  while (TfrmNewinfo* w = TfrmNewinfo::Find()) {
    w->close();
    QApplication::processEvents();
  }
}

TEST(NewInfoWindow, ListsRowsAndClosesWhenEmpty) {
  auto* window = OpenNewInfoWindow(nullptr, 0, TwoRows);
  ASSERT_NE(window, nullptr);
  auto* list = window->findChild<QTreeWidget*>("ListView1");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("有2条微博您未阅读"));
  EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("关键词 / 订阅栏目"));

  NewInfoRow opened;
  QObject::connect(window, &TfrmNewinfo::rowOpened, [&](const NewInfoRow& row) { opened = row; });
  emit list->itemDoubleClicked(list->topLevelItem(1), 0);
  EXPECT_EQ(opened.text, "有2条微博您未阅读"_gbk);

  window->RefreshList({});
  EXPECT_EQ(TfrmNewinfo::Find(), nullptr);
  CloseAll();
}

TEST(NewInfoWindow, TickPopupOpensOneWindowAndNoneWhileClosed) {
  const AlertSettings closed{"关闭"_gbk, "自动弹窗"_gbk};
  EXPECT_EQ(ShowNewInfoPopup(closed, nullptr, 0, TwoRows), nullptr);
  EXPECT_EQ(TfrmNewinfo::Find(), nullptr);

  const AlertSettings on{"打开"_gbk, "自动弹窗"_gbk};
  TfrmNewinfo* first = ShowNewInfoPopup(on, nullptr, 0, TwoRows);
  ASSERT_NE(first, nullptr);
  // An open window is left as it is.
  EXPECT_EQ(ShowNewInfoPopup(on, nullptr, 0, [] { return std::vector<NewInfoRow>{}; }), nullptr);
  EXPECT_EQ(TfrmNewinfo::Find(), first);
  // Opening on demand refreshes it; an empty list closes it.
  EXPECT_EQ(OpenNewInfoWindow(nullptr, 0, [] { return std::vector<NewInfoRow>{}; }), nullptr);
  EXPECT_EQ(TfrmNewinfo::Find(), nullptr);
  CloseAll();
}

}  // namespace
