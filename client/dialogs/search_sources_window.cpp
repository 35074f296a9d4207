#include "client/dialogs/search_sources_window.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/app/collector_control.h"
#include "client/app/cust_log.h"
#include "client/app/prompts.h"
#include "client/dialogs/enabled_state_picker.h"
#include "client/dialogs/search_source_dialog.h"
#include "client/dialogs/search_test_window.h"
#include "client/spreadsheet/list_transfer.h"
#include "client/widgets/batch_command.h"
#include "client/widgets/form_parts.h"
#include "client/widgets/row_delete.h"
#include "client/widgets/select_grid.h"
#include "collector/search/search_preview.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"

namespace {

std::vector<GridColumn> SearchSourceColumns() {
  using K = GridColumn::Kind;
  using F = GridColumn::Footer;
  return {
      {"chk", "  ", 21, K::Tick},
      {"webname", "名称"_gbk, 110, K::Text, F::Label, "搜索源数 "_gbk},
      {"searchurl", "搜索地址"_gbk, 300, K::Text, F::Count},
      {"kwcode", "关键词编码"_gbk, 70},
      {"newstype", "类别"_gbk, 45},
      {"isvalid", "启用"_gbk, 40, K::Check},
      {"cjdt", "采集时间"_gbk, 120},
  };
}

SearchSourceEntry EntryOfRow(const SelectGrid* grid, int row) {
  SearchSourceEntry e;
  e.name = grid->Text(row, "webname");
  e.searchurl = grid->Text(row, "searchurl");
  e.kwcode = grid->Text(row, "kwcode");
  e.newstype = grid->Text(row, "newstype");
  e.enabled = grid->Bool(row, "isvalid");
  return e;
}

}  // namespace

SearchSourcesWindow::SearchSourcesWindow(Connection& conn, QWidget* parent) : QDialog(parent), conn_(conn) {
  setObjectName("frmSearchSource");
  setWindowTitle(FromGbk("管理搜索源"_gbk));
  auto* note = NamedLabel(this, "Label5",
                          "搜索源将逐个搜索采集来源中含[系统内置]的启用关键词，搜索结果按过滤词和匹配方式的设置入库"_gbk);
  note->setStyleSheet("color: red; font-weight: bold");
  note->setWordWrap(true);
  auto* tickAll = NamedButton(this, "btnTickAll", "全部选中"_gbk);
  auto* tickNone = NamedButton(this, "btnTickNone", "取消选中"_gbk);
  auto* exportButton = NamedButton(this, "btnExport", "批量导出"_gbk);
  auto* importButton = NamedButton(this, "btnImport", "批量导入"_gbk);
  grid_ = new SelectGrid(SearchSourceColumns(), this);
  grid_->setObjectName("DBGridEh1");
  auto* add = NamedButton(this, "btnAdd", "新增搜索源"_gbk);
  auto* edit = NamedButton(this, "btnEdit", "修改搜索源"_gbk);
  auto* del = NamedButton(this, "btnDelete", "删除搜索源"_gbk);
  auto* batchEnabled = NamedButton(this, "btnBatchEnabled", "批改启用状态"_gbk);
  auto* test = NamedButton(this, "btnTest", "测试"_gbk);
  auto* ok = NamedButton(this, "btnOk", "确  定"_gbk);

  auto* tickRow = new QHBoxLayout;
  for (QPushButton* b : {tickAll, tickNone, exportButton, importButton}) tickRow->addWidget(b);
  tickRow->addStretch();
  auto* commands = new QGridLayout;
  commands->addWidget(add, 0, 0);
  commands->addWidget(edit, 0, 1);
  commands->addWidget(del, 0, 2);
  commands->addWidget(batchEnabled, 1, 0);
  commands->addWidget(test, 1, 1);
  commands->addWidget(ok, 1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addLayout(tickRow);
  layout->addWidget(grid_, 1);
  layout->addLayout(commands);
  setFixedSize(760, 520);

  connect(tickAll, &QPushButton::clicked, this, [this] { grid_->TickAll(true); });
  connect(tickNone, &QPushButton::clicked, this, [this] { grid_->TickAll(false); });
  connect(exportButton, &QPushButton::clicked, this, &SearchSourcesWindow::ExportClick);
  connect(importButton, &QPushButton::clicked, this, &SearchSourcesWindow::ImportClick);
  connect(grid_, &SelectGrid::rowDoubleClicked, this, [this] { EditClick(); });
  connect(add, &QPushButton::clicked, this, &SearchSourcesWindow::AddClick);
  connect(edit, &QPushButton::clicked, this, &SearchSourcesWindow::EditClick);
  connect(del, &QPushButton::clicked, this, &SearchSourcesWindow::DeleteClick);
  connect(batchEnabled, &QPushButton::clicked, this, &SearchSourcesWindow::BatchEnabledClick);
  connect(test, &QPushButton::clicked, this, &SearchSourcesWindow::TestClick);
  connect(ok, &QPushButton::clicked, this, &SearchSourcesWindow::OkClick);
  grid_->AddMenuItem("新增搜索源&"_gbk, [this] { AddClick(); });
  grid_->AddMenuItem("修改搜索源&"_gbk, [this] { EditClick(); });
  grid_->AddMenuItem("删除搜索源&"_gbk, [this] { DeleteClick(); });
  grid_->AddMenuItem("测试&"_gbk, [this] { TestClick(); });
  grid_->AddMenuItem("全部选中&"_gbk, [this] { grid_->TickAll(true); });
  grid_->AddMenuItem("取消选中&"_gbk, [this] { grid_->TickAll(false); });

  grid_->Load(conn_, SearchSourceGridSql());
}

void SearchSourcesWindow::AddClick() {
  SearchSourceDialog dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string message = AddSearchSource(conn_, dialog.Entry());
  if (!message.empty()) {
    ShowMessage(message);
    return;
  }
  grid_->ReloadKeepingTicks(conn_, "id");
  changed_ = true;
}

void SearchSourcesWindow::EditClick() {
  const int row = grid_->CurrentRow();
  if (row < 0) return;
  SearchSourceDialog dialog(this);
  dialog.SetEntry(EntryOfRow(grid_, row));
  if (dialog.exec() != QDialog::Accepted) return;
  const SearchSourceEntry& e = dialog.Entry();
  const std::string message = UpdateSearchSource(conn_, grid_->Int(row, "id"), e);
  if (!message.empty()) {
    ShowMessage(message);
    return;
  }
  grid_->SetText(row, "webname", e.name);
  grid_->SetText(row, "searchurl", e.searchurl);
  grid_->SetText(row, "kwcode", e.kwcode);
  grid_->SetText(row, "newstype", e.newstype);
  grid_->SetBool(row, "isvalid", e.enabled);
  changed_ = true;
}

void SearchSourcesWindow::DeleteClick() {
  if (!DeleteCurrentRow(grid_, conn_, "searchsource", "webname", "您确定要删除搜索源："_gbk, "删除搜索源确认"_gbk))
    return;
  changed_ = true;
}

void SearchSourcesWindow::BatchEnabledClick() {
  bool enabled = true;
  changed_ |= RunBatch(
      grid_, "请先勾选需要批量修改启用状态的搜索源!"_gbk, [&](int) { return PickEnabledState(this, enabled); },
      [&](int r) {
        conn_.Execute(std::string("update searchsource set isvalid=") + (enabled ? "true" : "false") +
                      " where id=" + grid_->Text(r, "id"));
        grid_->SetBool(r, "isvalid", enabled);
      });
}

void SearchSourcesWindow::TestClick() {
  if (grid_->CurrentRow() < 0) {
    ShowMessage("请先选择要测试的搜索源!"_gbk);
    return;
  }
  std::string keyword = FirstRotationKeyword(conn_);
  if (!InputText("测试搜索源"_gbk, "请输入测试用的关键词："_gbk, keyword)) return;
  RunTest(keyword);
}

void SearchSourcesWindow::RunTest(const std::string& keyword) {
  const int row = grid_->CurrentRow();
  if (row < 0) return;
  SearchSource source;
  source.id = grid_->Int(row, "id");
  source.webname = grid_->Text(row, "webname");
  source.searchurl = grid_->Text(row, "searchurl");
  source.kwcode = grid_->Text(row, "kwcode");
  source.newstype = grid_->Text(row, "newstype");
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const SearchPreview preview = PreviewSearchSource(conn_, source, keyword);
  QApplication::restoreOverrideCursor();
  SearchTestWindow window(source.webname, preview, this);
  window.exec();
}

void SearchSourcesWindow::ExportClick() { ExportList(this, conn_, ListKind::SearchSources); }

void SearchSourcesWindow::ImportClick() {
  int added = 0;
  if (!ImportList(this, conn_, ListKind::SearchSources, &added)) return;
  grid_->Load(conn_, grid_->LastSql());
  if (added > 0) changed_ = true;
}

void SearchSourcesWindow::OkClick() {
  if (changed_) CustLog("搜索源修改，重启采集程序:"_gbk);
  accept();
}

void OpenSearchSourceManager(QWidget* parent, Connection& conn) {
  SearchSourcesWindow window(conn, parent);
  window.exec();
  if (window.Changed()) StartCollector();
}
