/*
 * Clears every collected item after a confirmation. The dialog's confirm button calls
 * ClearHistoryData, which asks again and runs ClearCollectedItems on the main connection behind a
 * wait cursor. It then reports the outcome and rebuilds the page. The dialog closes only when that
 * returns true.
 */
#include "client/maintenance/clear_data.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/app/app_context.h"
#include "client/app/prompts.h"
#include "client/widgets/form_parts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "common/store/write_transaction.h"

void ClearCollectedItems(Connection& db) {
  WriteTransaction both(db);  // killed midway, both tables keep their items
  db.Execute("delete from newstab");
  db.Execute("delete from blogstab");
  both.Commit();
}

bool ClearHistoryData() {
  if (!AskYesNo("您确定要做数据清除么？"_gbk, "数据清除确认"_gbk)) return false;
  bool cleared = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    ClearCollectedItems(MainConnection());
    // The cursor is restored before each message, so no message box shows under the wait cursor.
    QApplication::restoreOverrideCursor();
    ShowMessage("数据清除完成!"_gbk);
    cleared = true;
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    ShowMessage("清除数据时出错："_gbk + e.what());
  }
  // Runs after a failure too, so the page shows whatever the store now holds.
  RebuildCurrentPage();
  return cleared;
}

void ShowClearDataDialog(QWidget* owner) {
  QDialog dialog(owner);
  dialog.setObjectName("frmClearData");
  dialog.setWindowTitle(QString::fromUtf8("清除历史数据"));
  auto* l = new QVBoxLayout(&dialog);
  auto* warning = new QLabel(QString::fromUtf8("请注意：点击清除历史数据后，将会删除所有已采集的数据，包括\n\n") +
                             QString(16, ' ') + QString::fromUtf8("关键词匹配采集数据和订阅数据。"));
  warning->setStyleSheet("color: maroon;");
  l->addWidget(warning);
  auto* btn1 = new QPushButton(QString::fromUtf8("确定清除"));
  btn1->setObjectName("btn1");
  // Without this the button would become the default while it has focus, and Enter would clear.
  btn1->setAutoDefault(false);
  auto* btn2 = new QPushButton(QString::fromUtf8("放弃清除"));
  btn2->setObjectName("btn2");
  // Enter keeps the data: the default button is the one that does nothing.
  btn2->setDefault(true);
  btn2->setFocus();
  l->addLayout(ButtonRow({btn1, btn2}));
  QObject::connect(btn1, &QPushButton::clicked, &dialog, [&dialog] {
    // A "no" to the question or a failure leaves the dialog open.
    if (ClearHistoryData()) dialog.accept();
  });
  QObject::connect(btn2, &QPushButton::clicked, &dialog, &QDialog::reject);
  // Fixed at its preferred size, so it cannot be resized.
  dialog.setFixedSize(dialog.sizeHint());
  dialog.exec();
}
