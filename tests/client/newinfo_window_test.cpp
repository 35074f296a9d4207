// The pop-up list window: its rows, closing itself when empty, and the tick's
// pop-up that opens at most one window and none while alerts are closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QScreen>
#include <QTimer>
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
  auto* window = OpenNewInfoWindow(nullptr, TwoRows);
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
  EXPECT_EQ(ShowNewInfoPopup(closed, nullptr, TwoRows), nullptr);
  EXPECT_EQ(TfrmNewinfo::Find(), nullptr);

  const AlertSettings on{"打开"_gbk, "自动弹窗"_gbk};
  TfrmNewinfo* first = ShowNewInfoPopup(on, nullptr, TwoRows);
  ASSERT_NE(first, nullptr);
  // An open window is left as it is.
  EXPECT_EQ(ShowNewInfoPopup(on, nullptr, [] { return std::vector<NewInfoRow>{}; }), nullptr);
  EXPECT_EQ(TfrmNewinfo::Find(), first);
  // Opening on demand refreshes it; an empty list closes it.
  EXPECT_EQ(OpenNewInfoWindow(nullptr, [] { return std::vector<NewInfoRow>{}; }), nullptr);
  EXPECT_EQ(TfrmNewinfo::Find(), nullptr);
  CloseAll();
}

TEST(NewInfoWindow, OpensInTheCornerOfTheScreenAreaWhereverTheMainWindowIs) {
  QWidget main;
  main.setGeometry(50, 50, 300, 200);
  main.show();
  QApplication::processEvents();
  const AlertSettings on{"打开"_gbk, "自动弹窗"_gbk};
  TfrmNewinfo* w = ShowNewInfoPopup(on, &main, TwoRows);
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect frame = w->frameGeometry();
  EXPECT_TRUE(area.contains(frame));
  EXPECT_LT(area.right() - frame.right(), 40);
  EXPECT_LT(area.bottom() - frame.bottom(), 40);
  CloseAll();
}

TEST(NewInfoWindow, StepsAsideForAModalDialogAndComesBackAfterIt) {
  const AlertSettings on{"打开"_gbk, "自动弹窗"_gbk};
  // No pop-up appears over a modal dialog.
  QDialog first;
  TfrmNewinfo* during = reinterpret_cast<TfrmNewinfo*>(1);
  QTimer::singleShot(0, [&] {
    during = ShowNewInfoPopup(on, nullptr, TwoRows);
    first.reject();
  });
  first.exec();
  EXPECT_EQ(during, nullptr);
  EXPECT_EQ(TfrmNewinfo::Find(), nullptr);

  // An open pop-up hides while a modal dialog is up, and is back afterwards.
  TfrmNewinfo* w = ShowNewInfoPopup(on, nullptr, TwoRows);
  ASSERT_NE(w, nullptr);
  QDialog second;
  bool hiddenMeanwhile = false;
  bool stillTheOne = false;
  QTimer::singleShot(0, [&] {
    hiddenMeanwhile = !w->isVisible();
    stillTheOne = TfrmNewinfo::Find() == w;  // the alert does not open a second one
    second.reject();
  });
  second.exec();
  QApplication::processEvents();
  EXPECT_TRUE(hiddenMeanwhile);
  EXPECT_TRUE(stillTheOne);
  EXPECT_TRUE(w->isVisible());
  CloseAll();
}

TEST(NewInfoWindow, TheCloseMenuTellsThatTheUserClosedIt) {
  TfrmNewinfo* w = OpenNewInfoWindow(nullptr, TwoRows);
  ASSERT_NE(w, nullptr);
  int byUser = 0;
  QObject::connect(w, &TfrmNewinfo::closedByUser, [&] { ++byUser; });
  w->RefreshList({TwoRows()[0]});  // a refresh that still has rows keeps it open
  EXPECT_EQ(byUser, 0);
  auto* menu = w->findChild<QMenu*>("PopupMenu1");
  ASSERT_NE(menu, nullptr);
  menu->actions().first()->trigger();
  EXPECT_EQ(byUser, 1);
  EXPECT_EQ(TfrmNewinfo::Find(), nullptr);
  CloseAll();
}

}  // namespace
