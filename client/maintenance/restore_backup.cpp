/*
 * Lets the user replace news.mdb with one of the daily backups. ShowRestoreBackupDialog lists
 * ListBackups in a table and passes the chosen row to RestoreChosenBackup. That function checks
 * the backup, names the aside file, asks for confirmation and calls RestoreFromBackup, reporting
 * success or failure. The dialog's result tells the caller whether the client has to end.
 */
#include "client/maintenance/restore_backup.h"

#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "client/app/cust_log.h"
#include "client/app/prompts.h"
#include "client/maintenance/file_restore.h"
#include "client/widgets/form_parts.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/qt/gbk_qt.h"
#include "common/store/file_checks.h"

std::string RestoreQuestion(const BackupFile& backup, const std::string& asideName) {
  // The item count goes through ItemCountText, so a backup whose items could not be counted shows
  // that text instead of a number.
  return "用 "_gbk + backup.date + " 的备份（"_gbk + ItemCountText(backup.items) +
         "信息）替换当前的数据文件吗？\n当前的文件将保留为 "_gbk + asideName +
         "。\n恢复后需要重新启动本软件。"_gbk;
}

bool RestoreChosenBackup(const BackupFile& backup) {
  const std::string caption = "恢复备份"_gbk;
  // A backup that fails QuickCheck is refused before anything is asked or touched.
  if (!QuickCheck(backup.path)) {
    ShowMessage("这份备份已经损坏，不能用来恢复，请选择另一份。"_gbk, caption);
    return false;
  }
  const std::string aside = AsideName("replaced", Now());
  // Only the part after the last '/' is shown. Without a '/', rfind gives npos and npos + 1 wraps
  // to 0, so the whole string is used.
  if (!AskYesNo(RestoreQuestion(backup, aside.substr(aside.rfind('/') + 1)), caption)) return false;
  try {
    CustLog("恢复备份数据库:"_gbk);
    // RestoreFromBackup throws without replacing anything when it fails, which is why the failure
    // message can say the data file is unchanged.
    ShowMessage(FileRestoredText(RestoreFromBackup(backup.path, aside)), caption);
    return true;
  } catch (const std::exception& e) {
    CustLog("恢复备份失败:"_gbk + e.what() + " ");
    ShowMessage("恢复没有成功，数据文件保持原样。请确认磁盘有足够的空间后再试。"_gbk, caption);
    return false;
  }
}

bool ShowRestoreBackupDialog(QWidget* owner) {
  QDialog dialog(owner);
  dialog.setObjectName("frmRestoreBackup");
  dialog.setWindowTitle(QString::fromUtf8("恢复备份"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QString::fromUtf8(
      "每天第一次启动时自动备份数据文件，保留最近 7 天的备份。\n选择一份备份，用它替换当前的数据文件：")));
  const std::vector<BackupFile> backups = ListBackups();
  // The table gets one row per backup and three columns: date, size and item count.
  auto* table = new QTableWidget(static_cast<int>(backups.size()), 3, &dialog);
  table->setObjectName("BackupList");
  table->setHorizontalHeaderLabels({QString::fromUtf8("备份日期"), QString::fromUtf8("文件大小"),
                                    QString::fromUtf8("信息条数")});
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->setVisible(false);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  for (int i = 0; i < static_cast<int>(backups.size()); ++i) {
    const BackupFile& b = backups[i];
    table->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(b.date)));
    table->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(SizeText(b.bytes))));
    auto* items = new QTableWidgetItem(FromGbk(ItemCountText(b.items)));
    items->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->setItem(i, 2, items);
  }
  // The first row starts selected, so the restore button works without a click.
  if (!backups.empty()) table->selectRow(0);
  layout->addWidget(table);
  if (backups.empty()) layout->addWidget(new QLabel(QString::fromUtf8("还没有备份。")));
  auto* restore = new QPushButton(QString::fromUtf8("恢复所选备份"));
  restore->setObjectName("btnRestore");
  // With no backups, the button stays disabled and a label says so.
  restore->setEnabled(!backups.empty());
  auto* close = new QPushButton(QString::fromUtf8("关闭"));
  close->setObjectName("btnClose");
  close->setDefault(true);
  layout->addLayout(ButtonRow({restore, close}));
  bool restored = false;
  QObject::connect(restore, &QPushButton::clicked, &dialog, [&] {
    const int row = table->currentRow();
    // A row outside the list, such as the -1 returned when nothing is selected, is ignored.
    if (row < 0 || row >= static_cast<int>(backups.size())) return;
    // The dialog closes only after a successful restore. After a refusal or a failure, the user
    // can pick another backup.
    if (RestoreChosenBackup(backups[row])) {
      restored = true;
      dialog.accept();
    }
  });
  // Closing rejects the dialog and leaves restored false.
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
  dialog.resize(460, 300);
  dialog.exec();
  return restored;
}
