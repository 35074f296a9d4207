/*
 * Dialog that copies the local news.mdb into an empty PostgreSQL database. The constructor builds
 * the address field, progress bar, status label, count table and two buttons. Migrate stops the
 * collector, calls MigrateToServer with a progress callback, records the server in the ini file
 * and fills the table through ShowCounts. Failed restores the controls and restarts the collector.
 * migrated_ decides whether closing accepts the dialog, and ShowServerMigrationDialog reports it
 * to the caller.
 */
#include "client/maintenance/server_migration.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "client/app/app_context.h"
#include "client/app/collector_control.h"
#include "client/app/cust_log.h"
#include "client/app/prompts.h"
#include "client/widgets/form_parts.h"
#include "common/core/gbk.h"
#include "common/platform/processes.h"
#include "common/platform/program_folder.h"
#include "common/qt/gbk_qt.h"
#include "common/store/store_migration.h"
#include "common/util/ini.h"

namespace {
QString G(const char* utf8) { return QString::fromUtf8(utf8); }
const char* const kCaption = "迁移到服务器";
}  // namespace

ServerMigrationDialog::ServerMigrationDialog(QWidget* owner) : QDialog(owner) {
  setObjectName("frmMigrateToServer");
  setWindowTitle(G(kCaption));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(G("把本机数据库（news.mdb）的全部数据复制到 PostgreSQL 服务器上的一个空数据库，\n"
                             "以后本软件和采集程序都使用服务器上的数据库，可供多人共用。本机文件保持原样。"));
  layout->addWidget(intro);
  layout->addWidget(new QLabel(G("服务器地址（libpq 连接串或 URI）：")));
  server_ = new QLineEdit;
  server_->setObjectName("edtServer");
  server_->setPlaceholderText("postgresql://desk@db.example/newsdesk   service=newsdesk");
  layout->addWidget(server_);
  auto* password = new QLabel(G("密码不要写在地址里：请写在 ~/.pgpass 或 PostgreSQL 服务文件中。"));
  password->setStyleSheet("color: gray;");
  layout->addWidget(password);
  progress_ = new QProgressBar;
  progress_->setObjectName("ProgressBar1");
  // The bar runs from 0 to 1000, so progress shows in tenths of a percent.
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  layout->addWidget(progress_);
  state_ = new QLabel;
  state_->setObjectName("lblState");
  state_->setWordWrap(true);
  state_->setMinimumHeight(state_->fontMetrics().lineSpacing() * 3);  // the closing text's three lines
  state_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(state_);
  counts_ = new QTableWidget(0, 3, this);
  counts_->setObjectName("CountList");
  counts_->setHorizontalHeaderLabels({G("数据表"), G("本机文件"), G("服务器")});
  counts_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  counts_->verticalHeader()->setVisible(false);
  counts_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  layout->addWidget(counts_, 1);
  start_ = new QPushButton(G("开始迁移"));
  start_->setObjectName("btnMigrate");
  start_->setDefault(true);
  close_ = new QPushButton(G("关闭"));
  close_->setObjectName("btnClose");
  layout->addLayout(ButtonRow({start_, close_}));
  connect(start_, &QPushButton::clicked, this, [this] { Migrate(); });
  // Close accepts the dialog once migrated_ is set and rejects it otherwise.
  connect(close_, &QPushButton::clicked, this, [this] { migrated_ ? accept() : reject(); });
  resize(560, 480);
}

bool ServerMigrationDialog::Migrate() {
  // The typed address is trimmed and converted to GBK, the form written to the ini file. Blank
  // input stops here, before any process is touched.
  std::string server = ToGbk(server_->text().trimmed());
  if (server.empty()) {
    ShowMessage("请填写服务器地址。"_gbk, Utf8ToGbk(kCaption));
    return false;
  }
  // The collector writes the file no more while it is copied: the counts hold.
  try {
    // collectorStopped_ becomes true only when at least one process was killed. If killing throws,
    // the previous value stays and the migration continues.
    collectorStopped_ = KillProgramOfFolder("gleanery", ProgramFolder()) > 0;
  } catch (const std::exception&) {
  }
  // All three controls are disabled, so neither the address nor the buttons can be used while the
  // copy runs.
  for (QWidget* w : std::initializer_list<QWidget*>{server_, start_, close_}) w->setEnabled(false);
  counts_->setRowCount(0);
  state_->setText(G("正在连接服务器…"));
  // processEvents lets the cleared table and the status text repaint before the blocking call.
  QApplication::processEvents();
  const auto progress = [this](const std::string& table, std::int64_t done, std::int64_t total) {
    // done is scaled to the 0..1000 range: 250 of 1000 rows gives 250, and a table reported with a
    // total of 0 shows 0 rather than dividing by zero.
    progress_->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
    state_->setText(FromGbk("正在复制数据表 "_gbk + table + "："_gbk + std::to_string(done) + " / " +
                            std::to_string(total) + " 行"_gbk));
    QApplication::processEvents();
  };
  try {
    const MigrationResult result = MigrateToServer(DatabasePath(), server, progress);
    // The server is written to the ini file only after MigrateToServer returns, so a failed
    // migration leaves the setting untouched.
    WriteIniSetting(ProgramFolder(), "store", "server", server);
    migrated_ = true;
    progress_->setValue(1000);
    ShowCounts(result);
    CustLog("数据库已迁移到服务器"_gbk);
    close_->setText(G("退出本软件"));
    close_->setEnabled(true);
    return true;
  } catch (const MigrationRefused& e) {
    Failed(e.what());
  } catch (const std::exception& e) {
    Failed("迁移没有成功，服务器上没有留下本机的数据。"_gbk + "\n"_gbk + e.what());
  }
  return false;
}

void ServerMigrationDialog::ShowCounts(const MigrationResult& result) {
  // The local row counts of all tables are summed for the closing text, and each table row shows
  // the local and server counts side by side.
  std::int64_t rows = 0;
  counts_->setRowCount(static_cast<int>(result.tables.size()));
  for (int i = 0; i < static_cast<int>(result.tables.size()); ++i) {
    const MigratedTable& t = result.tables[i];
    rows += t.fileRows;
    counts_->setItem(i, 0, new QTableWidgetItem(FromGbk(t.name)));
    for (int c : {1, 2}) {
      auto* item = new QTableWidgetItem(QString::number(c == 1 ? t.fileRows : t.serverRows));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      counts_->setItem(i, c, item);
    }
  }
  std::string text = "迁移完成：共 "_gbk + std::to_string(rows) + " 行，每个数据表在服务器上的行数与本机文件相同。"_gbk;
  // The notes on emptied values and repaired texts appear only when their counts are positive.
  if (result.emptiedValues > 0)
    text += std::to_string(result.emptiedValues) + " 个不是日期或数字的值在服务器上留空。"_gbk;
  if (result.repairedTexts > 0)
    text += std::to_string(result.repairedTexts) + " 段无法识别的文字中的乱码改为“?”。"_gbk;
  text += "\n服务器地址已写入 news.ini。本软件现在退出，请重新启动，以后使用服务器上的数据库。"_gbk;
  state_->setText(FromGbk(text));
}

void ServerMigrationDialog::Failed(const std::string& message) {
  progress_->setValue(0);
  state_->setText(FromGbk(message));
  // The controls are re-enabled so the user can correct the address and try again.
  for (QWidget* w : std::initializer_list<QWidget*>{server_, start_, close_}) w->setEnabled(true);
  if (collectorStopped_) StartCollector();  // the desk goes on collecting into its file
  ShowMessage(message, Utf8ToGbk(kCaption));
}

bool ShowServerMigrationDialog(QWidget* owner) {
  ServerMigrationDialog dialog(owner);
  dialog.exec();
  // The result comes from migrated_, not from the return value of exec.
  return dialog.Migrated();
}
