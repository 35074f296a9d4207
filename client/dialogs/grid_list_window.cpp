#include "client/dialogs/grid_list_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/app/cust_log.h"
#include "client/app/prompts.h"
#include "client/dialogs/enabled_state_picker.h"
#include "client/widgets/batch_command.h"
#include "client/widgets/form_parts.h"
#include "client/widgets/row_delete.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"

const GridListNames kNamedListButtons{"btnTickAll", "btnTickNone", "btnExport", "btnImport",       "DBGridEh1",
                                      "btnAdd",     "btnEdit",     "btnDelete", "btnBatchEnabled", "btnOk"};
const GridListNames kNumberedListButtons{"BitBtn4", "BitBtn5", "BitBtn12", "BitBtn13", "DBGridEh2",
                                         "BitBtn1", "btn1",    "BitBtn2",  "BitBtn6",  "BitBtn3"};

GridListWindow::GridListWindow(Connection& conn, GridListShape shape, QWidget* parent)
    : QDialog(parent), conn_(conn), shape_(std::move(shape)) {
  setObjectName(shape_.objectName);
  setWindowTitle(FromGbk(shape_.caption));
}

std::vector<QPushButton*> GridListWindow::MakeTickRowAndGrid(
    std::vector<GridColumn> columns, const std::vector<std::pair<const char*, std::string>>& more) {
  const GridListNames& n = shape_.names;
  auto* tickAll = NamedButton(this, n.tickAll, "全部选中"_gbk);
  auto* tickNone = NamedButton(this, n.tickNone, "取消选中"_gbk);
  auto* exportButton = NamedButton(this, n.exportList, "批量导出"_gbk);
  auto* importButton = NamedButton(this, n.importList, "批量导入"_gbk);
  tickRow_ = new QHBoxLayout;
  for (QPushButton* b : {tickAll, tickNone, exportButton, importButton}) tickRow_->addWidget(b);
  std::vector<QPushButton*> own;
  for (const auto& [name, caption] : more) {
    own.push_back(NamedButton(this, name, caption));
    tickRow_->addWidget(own.back());
  }
  tickRow_->addStretch();
  grid_ = new SelectGrid(std::move(columns), this);
  grid_->setObjectName(n.grid);

  connect(tickAll, &QPushButton::clicked, this, [this] { grid_->TickAll(true); });
  connect(tickNone, &QPushButton::clicked, this, [this] { grid_->TickAll(false); });
  connect(exportButton, &QPushButton::clicked, this, &GridListWindow::ExportClick);
  connect(importButton, &QPushButton::clicked, this, &GridListWindow::ImportClick);
  if (shape_.editOnDoubleClick) connect(grid_, &SelectGrid::rowDoubleClicked, this, [this] { EditClick(); });
  return own;
}

GridListWindow::RowButtons GridListWindow::MakeRowButtons() {
  const GridListNames& n = shape_.names;
  RowButtons b{NamedButton(this, n.add, shape_.addCaption), NamedButton(this, n.edit, shape_.editCaption),
               NamedButton(this, n.del, shape_.deleteCaption)};
  connect(b.add, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(b.edit, &QPushButton::clicked, this, [this] { EditClick(); });
  connect(b.del, &QPushButton::clicked, this, &GridListWindow::DeleteClick);
  return b;
}

QPushButton* GridListWindow::MakeBatchEnabledButton() {
  auto* b = NamedButton(this, shape_.names.batchEnabled, "批改启用状态"_gbk);
  connect(b, &QPushButton::clicked, this, &GridListWindow::BatchEnabledClick);
  return b;
}

QPushButton* GridListWindow::MakeOkButton() {
  auto* b = NamedButton(this, shape_.names.ok, "确  定"_gbk);
  connect(b, &QPushButton::clicked, this, &GridListWindow::OkClick);
  return b;
}

void GridListWindow::AddTickMenuItems() {
  grid_->AddMenuItem("全部选中&"_gbk, [this] { grid_->TickAll(true); });
  grid_->AddMenuItem("取消选中&"_gbk, [this] { grid_->TickAll(false); });
}

void GridListWindow::FinishLayout(QVBoxLayout* layout, QLayout* commands, int width, int height) {
  layout->addLayout(tickRow_);
  layout->addWidget(grid_, 1);
  layout->addLayout(commands);
  setFixedSize(width, height);
}

void GridListWindow::DeleteClick() {
  if (!DeleteCurrentRow(grid_, conn_, shape_.table, shape_.nameField, shape_.deleteQuestion, shape_.deleteTitle))
    return;
  AfterDelete();
  changed_ = true;
}

void GridListWindow::BatchEnabledClick() {
  bool enabled = true;
  changed_ |= RunBatch(
      grid_, shape_.nothingToEnable, [&](int) { return PickEnabledState(this, enabled, shape_.enablePicker); },
      [&](int r) {
        conn_.Execute("update " + shape_.table + " set isvalid=" + (enabled ? "true" : "false") +
                      " where id=" + grid_->Text(r, "id"));
        grid_->SetBool(r, "isvalid", enabled);
      });
}

void GridListWindow::ExportClick() { ExportList(this, conn_, shape_.list); }

void GridListWindow::ImportClick() {
  int added = 0;
  if (!ImportList(this, conn_, shape_.list, &added)) return;
  ReloadAfterImport();
  if (added > 0 || shape_.importMarksChanged) changed_ = true;
}

void GridListWindow::ReloadAfterImport() { grid_->Load(conn_, grid_->LastSql()); }

void GridListWindow::OkClick() {
  if (changed_ && !shape_.okLog.empty()) CustLog(shape_.okLog);
  accept();
}

bool GridListWindow::Refused(const std::string& message) {
  if (message.empty()) return false;
  ShowMessage(message);
  return true;
}

void GridListWindow::RowAdded() {
  grid_->ReloadKeepingTicks(conn_, "id");
  changed_ = true;
}
