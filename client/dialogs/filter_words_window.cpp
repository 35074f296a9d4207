// TfrmFilter ("管理过滤词"): the filter words window.
#include "client/dialogs/filter_words_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/app/collector_control.h"
#include "client/app/cust_log.h"
#include "client/dialogs/enabled_state_picker.h"
#include "client/list_rules/filter_rules.h"
#include "client/app/prompts.h"
#include "client/spreadsheet/list_transfer.h"
#include "client/widgets/batch_command.h"
#include "client/widgets/form_parts.h"
#include "client/widgets/row_delete.h"
#include "client/widgets/select_grid.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"

namespace {

std::string Prompt() { return "请输入过滤词，多个词条之间用空格隔开:"_gbk; }

}  // namespace

TfrmFilter::TfrmFilter(Connection& conn, QWidget* parent) : QDialog(parent), conn_(conn) {
  setObjectName("frmFilter");
  setWindowTitle(FromGbk("管理过滤词"_gbk));
  search_ = new QLineEdit(this);
  search_->setObjectName("Edit1");
  auto* find = NamedButton(this, "BitBtn11", "检索"_gbk);
  auto* tickAll = NamedButton(this, "BitBtn4", "全部选中"_gbk);
  auto* tickNone = NamedButton(this, "BitBtn5", "取消选中"_gbk);
  auto* exportButton = NamedButton(this, "BitBtn12", "批量导出"_gbk);
  auto* importButton = NamedButton(this, "BitBtn13", "批量导入"_gbk);
  using K = GridColumn::Kind;
  using F = GridColumn::Footer;
  grid_ = new SelectGrid({{"chk", "", 21, K::Tick},
                          {"filter", "过滤词"_gbk, 504, K::Text, F::Count},
                          {"isvalid", "启用状态"_gbk, 63, K::Check}},
                         this);
  grid_->setObjectName("DBGridEh2");
  auto* add = NamedButton(this, "BitBtn1", "新增过滤词"_gbk);
  auto* modify = NamedButton(this, "btn1", "修改过滤词"_gbk);
  auto* del = NamedButton(this, "BitBtn2", "删除过滤词"_gbk);
  auto* batchEnabled = NamedButton(this, "BitBtn6", "批改启用状态"_gbk);
  auto* batchDelete = NamedButton(this, "BitBtn10", "批量删除"_gbk);
  auto* ok = NamedButton(this, "BitBtn3", "确  定"_gbk);

  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(new QLabel(FromGbk("过滤词:"_gbk), this));
  searchRow->addWidget(search_, 1);
  searchRow->addWidget(find);
  auto* tickRow = new QHBoxLayout;
  for (QPushButton* b : {tickAll, tickNone, exportButton, importButton}) tickRow->addWidget(b);
  tickRow->addStretch();
  auto* commands = new QHBoxLayout;
  for (QPushButton* b : {add, modify, del, batchEnabled, batchDelete, ok}) commands->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(searchRow);
  layout->addLayout(tickRow);
  layout->addWidget(grid_, 1);
  layout->addLayout(commands);
  setFixedSize(650, 548);

  connect(find, &QPushButton::clicked, this, &TfrmFilter::SearchClick);
  connect(tickAll, &QPushButton::clicked, this, [this] { grid_->TickAll(true); });
  connect(tickNone, &QPushButton::clicked, this, [this] { grid_->TickAll(false); });
  connect(exportButton, &QPushButton::clicked, this, &TfrmFilter::ExportClick);
  connect(importButton, &QPushButton::clicked, this, &TfrmFilter::ImportClick);
  connect(add, &QPushButton::clicked, this, &TfrmFilter::AddClick);
  connect(modify, &QPushButton::clicked, this, &TfrmFilter::ModifyClick);
  connect(del, &QPushButton::clicked, this, &TfrmFilter::DeleteClick);
  connect(batchEnabled, &QPushButton::clicked, this, &TfrmFilter::BatchEnabledClick);
  connect(batchDelete, &QPushButton::clicked, this, &TfrmFilter::BatchDeleteClick);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  Reload();
}

void TfrmFilter::Reload() { grid_->TryLoad(conn_, FilterGridSql()); }

void TfrmFilter::SearchClick() { grid_->TryLoad(conn_, FilterSearchSql(ToGbk(search_->text()))); }

void TfrmFilter::AddClick() {
  std::string typed;
  if (!InputText("新增过滤词"_gbk, Prompt(), typed)) typed.clear();
  FilterOutcome out = AddFilterWord(conn_, typed);
  if (!out.message.empty()) ShowMessage(out.message);
  if (!out.changed) return;
  changed_ = true;
  Reload();
}

void TfrmFilter::ModifyClick() {
  int row = grid_->CurrentRow();
  if (row < 0) return;
  std::string current = grid_->Text(row, "filter");
  std::string typed = current;
  // A cancelled prompt keeps the current word, which is then stored again.
  if (!InputText("修改过滤词"_gbk, Prompt(), typed)) typed = current;
  FilterOutcome out = ModifyFilterWord(conn_, grid_->Int(row, "id"), typed);
  if (!out.message.empty()) ShowMessage(out.message);
  if (!out.changed) return;
  Reload();
  changed_ = true;
  grid_->SetCurrentRow(row);
}

void TfrmFilter::DeleteClick() {
  if (!DeleteCurrentRow(grid_, conn_, "filterstring", "filter", "您确定要删除过滤词："_gbk,
                        "删除过滤词确认"_gbk))
    return;
  changed_ = true;
}

void TfrmFilter::BatchEnabledClick() {
  bool enabled = true;
  changed_ |= RunBatch(
      grid_, "请先勾选需要批量修改启用状态的过滤词!"_gbk, [&](int) { return PickEnabledState(this, enabled); },
      [&](int r) {
        grid_->SetBool(r, "isvalid", enabled);
        conn_.Execute(std::string(enabled ? "update filterstring  set isvalid=true  where id="
                                          : "update filterstring set isvalid=false  where id=") +
                      grid_->Text(r, "id"));
      });
}

void TfrmFilter::BatchDeleteClick() {
  auto ask = [](int count) {
    return AskYesNo("您确定要批量删除勾选的"_gbk + std::to_string(count) + "个过滤词吗?"_gbk, "批量删除过滤词确认"_gbk);
  };
  bool ran = RunBatch(
      grid_, "请先勾选需要批量删除的过滤词!"_gbk, ask,
      [&](int r) { conn_.Execute("delete from  filterstring   where id=" + grid_->Text(r, "id")); }, false);
  if (!ran) return;
  changed_ = true;
  Reload();
}

void TfrmFilter::ExportClick() { ExportList(this, conn_, ListKind::Filters); }

void TfrmFilter::ImportClick() {
  int added = 0;
  if (!ImportList(this, conn_, ListKind::Filters, &added)) return;
  Reload();
  if (added > 0) changed_ = true;
}

void OpenFilterManager(QWidget* parent, Connection& conn) {
  TfrmFilter window(conn, parent);
  window.exec();
  if (!window.Changed()) return;
  CustLog("过滤词修改，重启采集程序:"_gbk);
  StartCollectorNow();
}
