// Questions that delete or overwrite default to the answer that keeps things:
// Enter on the yes/no box is No, and Enter in 清除历史数据 keeps the data.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "client/app/app_context.h"
#include "client/app/prompts.h"
#include "client/maintenance/clear_data.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Presses Enter in the modal window that opens next, after `look` has seen it.
void EnterInNextModal(const std::function<void(QWidget*)>& look) {
  QTimer::singleShot(50, [look] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    look(modal);
    QTest::keyClick(modal, Qt::Key_Return);
  });
}

TEST(SafeAnswers, EnterOnAYesNoQuestionAnswersNo) {
  SetPromptResponder(nullptr);
  QString defaultText;
  EnterInNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    if (box->defaultButton()) defaultText = box->defaultButton()->text();
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
  });
  EXPECT_FALSE(AskYesNo("您确认要删除收藏[新闻]么?"_gbk, "删除收藏确认"_gbk));
  EXPECT_FALSE(defaultText.isEmpty());
}

TEST(SafeAnswers, EnterInTheClearDataDialogKeepsTheItems) {
  TempProgramFolder folder;
  OpenMainConnection();
  MainConnection().Execute("insert into newstab(keyword,title,dtime,zt) values('k','t',now(),0)");
  int questions = 0;
  SetPromptResponder([&](const PromptRequest&) {
    ++questions;
    return PromptReply{true, ""};
  });
  EnterInNextModal([](QWidget* modal) {
    auto* keep = modal->findChild<QPushButton*>("btn2");
    auto* clear = modal->findChild<QPushButton*>("btn1");
    ASSERT_TRUE(keep && clear);
    EXPECT_TRUE(keep->isDefault());
    EXPECT_FALSE(clear->isDefault());
  });
  ShowClearDataDialog(nullptr);
  EXPECT_EQ(questions, 0);
  EXPECT_EQ(MainConnection().Open("select count(1) as n from newstab")["n"].AsInt(), 1);
  SetPromptResponder(nullptr);
  CloseAllConnections();
}

}  // namespace
