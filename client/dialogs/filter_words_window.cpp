// TfrmFilter ("管理过滤词"): the filter words window.
#include "client/dialogs/filter_words_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/app/collector_control.h"
#include "client/app/cust_log.h"
#include "client/list_rules/filter_rules.h"
#include "client/app/prompts.h"
#include "client/widgets/batch_command.h"
#include "client/widgets/form_parts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"

namespace {

std::string Prompt() { return "请输入过滤词，多个词条之间用空格隔开:"_gbk; }

GridListShape FilterWordsShape() {
  return {.objectName = "frmFilter",
          .caption = "管理过滤词"_gbk,
          .names = kNumberedListButtons,
          .list = ListKind::Filters,
          .addCaption = "新增过滤词"_gbk,
          .editCaption = "修改过滤词"_gbk,
          .deleteCaption = "删除过滤词"_gbk,
          .table = "filterstring",
          .nameField = "filter",
          .deleteQuestion = "您确定要删除过滤词："_gbk,
          .deleteTitle = "删除过滤词确认"_gbk,
          .nothingToEnable = "请先勾选需要批量修改启用状态的过滤词!"_gbk,
          .editOnDoubleClick = false};
}

}  // namespace

TfrmFilter::TfrmFilter(Connection& conn, QWidget* parent) : GridListWindow(conn, FilterWordsShape(), parent) {
  search_ = new QLineEdit(this);
  search_->setObjectName("Edit1");
  auto* find = NamedButton(this, "BitBtn11", "检索"_gbk);
  using K = GridColumn::Kind;
  using F = GridColumn::Footer;
  MakeTickRowAndGrid({{"chk", "", 21, K::Tick},
                      {"filter", "过滤词"_gbk, 504, K::Text, F::Count},
                      {"isvalid", "启用状态"_gbk, 63, K::Check}});
  const RowButtons row = MakeRowButtons();
  auto* batchEnabled = MakeBatchEnabledButton();
  auto* batchDelete = NamedButton(this, "BitBtn10", "批量删除"_gbk);
  auto* ok = MakeOkButton();

  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(new QLabel(FromGbk("过滤词:"_gbk), this));
  searchRow->addWidget(search_, 1);
  searchRow->addWidget(find);
  auto* commands = new QHBoxLayout;
  for (QPushButton* b : {row.add, row.edit, row.del, batchEnabled, batchDelete, ok}) commands->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(searchRow);
  FinishLayout(layout, commands, 650, 548);

  connect(find, &QPushButton::clicked, this, &TfrmFilter::SearchClick);
  connect(batchDelete, &QPushButton::clicked, this, &TfrmFilter::BatchDeleteClick);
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

void TfrmFilter::EditClick() {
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

void OpenFilterManager(QWidget* parent, Connection& conn) {
  TfrmFilter window(conn, parent);
  window.exec();
  if (!window.Changed()) return;
  CustLog("过滤词修改，重启采集程序:"_gbk);
  StartCollectorNow();
}
