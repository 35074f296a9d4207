#include "client/dialogs/search_sources_window.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "client/app/collector_control.h"
#include "client/app/prompts.h"
#include "client/dialogs/search_source_dialog.h"
#include "client/dialogs/search_test_window.h"
#include "client/widgets/form_parts.h"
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
      {"webname", "名称"_gbk, 190, K::Text, F::Label, "搜索源数 "_gbk},   // wide enough for what an example needs
      {"searchurl", "搜索地址"_gbk, 220, K::Text, F::Count},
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

GridListShape SearchSourcesShape() {
  return {.objectName = "frmSearchSource",
          .caption = "管理搜索源"_gbk,
          .names = kNamedListButtons,
          .list = ListKind::SearchSources,
          .addCaption = "新增搜索源"_gbk,
          .editCaption = "修改搜索源"_gbk,
          .deleteCaption = "删除搜索源"_gbk,
          .table = "searchsource",
          .nameField = "webname",
          .deleteQuestion = "您确定要删除搜索源："_gbk,
          .deleteTitle = "删除搜索源确认"_gbk,
          .nothingToEnable = "请先勾选需要批量修改启用状态的搜索源!"_gbk,
          .okLog = "搜索源修改，重启采集程序:"_gbk};
}

}  // namespace

SearchSourcesWindow::SearchSourcesWindow(Connection& conn, QWidget* parent)
    : GridListWindow(conn, SearchSourcesShape(), parent) {
  auto* note = NamedLabel(this, "Label5",
                          "搜索源将逐个搜索采集来源中含[系统内置]的启用关键词，搜索结果按过滤词和匹配方式的设置入库"_gbk);
  note->setStyleSheet("color: red; font-weight: bold");
  note->setWordWrap(true);
  MakeTickRowAndGrid(SearchSourceColumns());
  const RowButtons row = MakeRowButtons();
  auto* batchEnabled = MakeBatchEnabledButton();
  auto* test = NamedButton(this, "btnTest", "测试"_gbk);
  auto* ok = MakeOkButton();

  // When every source is off: what a source is good for.
  allOff_ = NamedLabel(this, "lblAllOff",
                       "目前没有启用的搜索源。内置搜索引擎已读不到的搜索服务，可以在这里新增一个搜索源来搜索："
                       "填写带{keyword}的搜索地址，用“测试”看看能读到哪些结果，再勾选启用。"_gbk);
  allOff_->setWordWrap(true);
  allOff_->setStyleSheet("color: #1f4e9a");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addWidget(allOff_);
  FinishLayout(layout, ButtonGrid({{row.add, row.edit, row.del}, {batchEnabled, test, ok}}), 760, 520);

  connect(test, &QPushButton::clicked, this, &SearchSourcesWindow::TestClick);
  grid_->AddMenuItem("新增搜索源&"_gbk, [this] { AddClick(); });
  grid_->AddMenuItem("修改搜索源&"_gbk, [this] { EditClick(); });
  grid_->AddMenuItem("删除搜索源&"_gbk, [this] { DeleteClick(); });
  grid_->AddMenuItem("测试&"_gbk, [this] { TestClick(); });
  AddTickMenuItems();

  grid_->Load(conn_, SearchSourceGridSql());
  QAbstractItemModel* rows = grid_->View()->model();
  connect(rows, &QAbstractItemModel::modelReset, this, &SearchSourcesWindow::ShowAllOffHint);
  connect(rows, &QAbstractItemModel::dataChanged, this, &SearchSourcesWindow::ShowAllOffHint);
  connect(rows, &QAbstractItemModel::rowsInserted, this, &SearchSourcesWindow::ShowAllOffHint);
  connect(rows, &QAbstractItemModel::rowsRemoved, this, &SearchSourcesWindow::ShowAllOffHint);
  ShowAllOffHint();
}

void SearchSourcesWindow::ShowAllOffHint() {
  bool anyOn = false;
  for (int r = 0; r < grid_->RowCount() && !anyOn; ++r) anyOn = grid_->Bool(r, "isvalid");
  allOff_->setVisible(!anyOn);
}

void SearchSourcesWindow::AddClick() {
  SearchSourceDialog dialog(this);
  if (dialog.exec() != QDialog::Accepted || Refused(AddSearchSource(conn_, dialog.Entry()))) return;
  RowAdded();
  // 测试 then tests the source just added.
  for (int row = 0; row < grid_->RowCount(); ++row)
    if (grid_->Text(row, "webname") == dialog.Entry().name) grid_->SetCurrentRow(row);
}

void SearchSourcesWindow::EditClick() {
  const int row = grid_->CurrentRow();
  if (row < 0) return;
  SearchSourceDialog dialog(this);
  dialog.SetEntry(EntryOfRow(grid_, row));
  if (dialog.exec() != QDialog::Accepted) return;
  const SearchSourceEntry& e = dialog.Entry();
  if (Refused(UpdateSearchSource(conn_, grid_->Int(row, "id"), e))) return;
  grid_->SetText(row, "webname", e.name);
  grid_->SetText(row, "searchurl", e.searchurl);
  grid_->SetText(row, "kwcode", e.kwcode);
  grid_->SetText(row, "newstype", e.newstype);
  grid_->SetBool(row, "isvalid", e.enabled);
  changed_ = true;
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

void OpenSearchSourceManager(QWidget* parent, Connection& conn) {
  SearchSourcesWindow window(conn, parent);
  window.exec();
  if (window.Changed()) StartCollector();
}
