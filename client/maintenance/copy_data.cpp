/*
 * Replaces news.mdb with the database of an earlier installation. ImportOldDatabase first refuses
 * a store on a server, the current file itself, a missing file, or one lacking the product's
 * tables. It then converts a Jet file to a temporary SQLite file and upgrades the candidate's
 * schema. Only then does it close every connection, stop the watchdog and collector, keep the
 * current file as a time-stamped backup and copy the candidate over it. ShowCopyDataDialog
 * collects the path and reports whether the client must end.
 */
#include "client/maintenance/copy_data.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "client/app/app_context.h"
#include "client/app/collector_control.h"
#include "client/maintenance/jet_import.h"
#include "client/maintenance/product_tables.h"
#include "client/app/prompts.h"
#include "client/startup/database_probe.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "common/store/store_place.h"
#include "common/store/upgrade_schema.h"

namespace fs = std::filesystem;

namespace {
std::string Stamp(DateTime t) {
  int y, m, d, h, mi, s;
  t.ToParts(y, m, d, h, mi, s);
  char buf[32];
  // Fourteen digits, year down to second, so imports in different seconds leave differently named
  // backups.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", y, m, d, h, mi, s);
  return buf;
}

}  // namespace

std::string OldDataImportedText(int emptiedDates) {
  std::string text = "数据库引入成功,您需要重新启动本软件才能看到新数据!"_gbk;
  // The second line appears only when at least one date was emptied.
  if (emptiedDates > 0)
    text += "\n旧数据库中有"_gbk + std::to_string(emptiedDates) + "个日期超出了可以识别的范围，已留空。"_gbk;
  return text;
}

namespace {
void ReopenConnections() {
  try {
    OpenMainConnection();
    OpenDataConnections();
  } catch (const std::exception&) {
  }
}
}  // namespace

OldDataImport ImportOldDatabase(const std::string& path) {
  if (!PlaceOf(DatabaseLocation())->ReplacedByFiles()) {  // replacing news.mdb would not touch the server
    ShowMessage("数据库在服务器上，不能用旧版数据库文件替换。"_gbk);
    return OldDataImport::Refused;
  }
  if (path == ProgramFolder() + "news.mdb") {
    ShowMessage("不能引入自身数据库哦!"_gbk);
    return OldDataImport::Refused;
  }
  if (!fs::exists(path)) {
    ShowMessage(Utf8ToGbk(path) + "文件不存在!"_gbk);
    return OldDataImport::Refused;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor on every return and on an exception alike.
  struct Restore {
    ~Restore() { QApplication::restoreOverrideCursor(); }
  } restore;
  // A file that is no database of this product is refused before anything is
  // written, naming the tables it lacks.
  const bool jet = IsJetFile(path);
  std::vector<std::string> tables;
  try {
    tables = jet ? JetTableNames(path) : SqliteTableNames(path);
  } catch (const std::exception&) {
  }
  if (const auto missing = MissingProductTables(tables); !missing.empty()) {
    ShowMessage("引入旧版数据库失败!"_gbk + NotOurDatabaseText(missing));
    return OldDataImport::Refused;
  }
  std::string candidate = path;
  std::string converted;
  int emptiedDates = 0;
  try {
    if (jet) {
      // A name RemoveInterruptedFiles deletes at start, should the client end during the
      // conversion.
      converted = ProgramFolder() + "news_import.tmp";
      emptiedDates = ConvertJetDatabase(path, converted).emptiedDates;
      candidate = converted;
    }
    bool upgraded = false;
    {
      Connection imported(candidate);
      upgraded = UpgradeSchema(imported, [](const std::string& message) { ShowMessage(message); });
    }
    if (!upgraded) {
      ShowMessage("引入旧版数据库失败!"_gbk);
      ReopenConnections();
      if (!converted.empty()) fs::remove(converted);
      return OldDataImport::Failed;
    }
    // Only now, with the candidate upgraded, is anything of the running client stopped; the
    // connections stay closed afterwards, since the client must end.
    CloseAllConnections();
    StopWatchdog();
    StopCollector();
    const std::string db = DatabasePath();
    // The current file is kept before it is overwritten; if this copy throws, news.mdb is
    // untouched.
    CopyDatabaseFile(db, ProgramFolder() + "news_" + Stamp(Now()) + ".bak");
    CopyDatabaseFile(candidate, db);
    if (!converted.empty()) fs::remove(converted);
    ShowMessage(OldDataImportedText(emptiedDates));
    return OldDataImport::Imported;
  } catch (const std::exception& e) {
    std::error_code ec;
    // The error code keeps a failing removal from throwing inside the handler.
    if (!converted.empty()) fs::remove(converted, ec);
    // The connections may already be closed when a later copy failed, so they are opened again for
    // the client to go on.
    ReopenConnections();
    ShowMessage("引入旧版数据库失败!"_gbk + e.what());
    return OldDataImport::Failed;
  }
}

bool ShowCopyDataDialog(QWidget* owner) {
  QDialog dialog(owner);
  dialog.setObjectName("frmCopyData");
  dialog.setWindowTitle(QString::fromUtf8("引入旧版数据"));
  auto* grid = new QGridLayout(&dialog);
  auto* note = new QLabel(QString::fromUtf8("注意：引入旧版数据将完全清除当前的设置和信息数据。"));
  note->setStyleSheet("color: red; font-weight: bold;");
  grid->addWidget(note, 0, 0, 1, 3);
  grid->addWidget(new QLabel(QString::fromUtf8("旧版数据库文件地址（文件名：news.mdb）：")), 1, 0, 1, 3);
  auto* edit = new QLineEdit;
  edit->setObjectName("Edit1");
  // Read-only: a path comes only from the browse button.
  edit->setReadOnly(true);
  auto* browse = new QPushButton("...");
  browse->setObjectName("BitBtn1");
  grid->addWidget(edit, 2, 0, 1, 2);
  grid->addWidget(browse, 2, 2);
  auto* ok = new QPushButton(QString::fromUtf8("确定引入"));
  ok->setObjectName("btn1");
  auto* cancel = new QPushButton(QString::fromUtf8("放弃引入"));
  cancel->setObjectName("BitBtn2");
  grid->addWidget(ok, 3, 1);
  grid->addWidget(cancel, 3, 2);
  bool endClient = false;
  QObject::connect(browse, &QPushButton::clicked, &dialog, [edit] {
    const std::string chosen = ChooseOpenFile("引入旧版数据"_gbk, "数据库文件|*.mdb"_gbk, "news.mdb");
    if (!chosen.empty()) edit->setText(QString::fromStdString(chosen));
  });
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
    // The edit's text as UTF-8, the form ImportOldDatabase takes.
    if (ImportOldDatabase(edit->text().toStdString()) == OldDataImport::Imported) {
      endClient = true;
      dialog.accept();
    }
  });
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  dialog.setFixedSize(dialog.sizeHint());
  dialog.exec();
  // Written by the button's lambda while exec runs; the references it captures live until here.
  return endClient;
}
