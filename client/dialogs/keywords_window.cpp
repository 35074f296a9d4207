// Tfrmkeyword ("管理关键词"): the keywords window.
#include "client/dialogs/keywords_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/app/cust_log.h"
#include "client/dialogs/keyword_dialog.h"
#include "client/dialogs/categories_window.h"
#include "client/dialogs/category_picker.h"
#include "client/dialogs/enabled_state_picker.h"
#include "client/dialogs/keyword_sources_picker.h"
#include "client/dialogs/keyword_follow_up.h"
#include "client/list_rules/keyword_rules.h"
#include "client/list_rules/name_rules.h"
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

std::vector<GridColumn> KeywordColumns() {
  using K = GridColumn::Kind;
  using F = GridColumn::Footer;
  return {
      {"chk", "", 21, K::Tick},
      {"cls", "分类栏目"_gbk, 90, K::Text, F::Label, "关键词数量"_gbk},
      {"keyword", "关键词"_gbk, 150, K::Text, F::Count},
      {"source", "采集来源"_gbk, 120},
      {"isvalid", "启用状态"_gbk, 60, K::Check},
      {"cjdt1", "采集时间1"_gbk, 120},
      {"cjdt2", "采集时间2"_gbk, 120},
  };
}

}  // namespace

Tfrmkeyword::Tfrmkeyword(Connection& conn, QWidget* parent) : QDialog(parent), conn_(conn) {
  setObjectName("frmkeyword");
  setWindowTitle(FromGbk("管理关键词"_gbk));

  category_ = NamedList(this, "ComboBox1", {});
  auto* categories = NamedButton(this, "BitBtn8", "管理分类栏目"_gbk);
  search_ = new QLineEdit(this);
  search_->setObjectName("Edit1");
  state_ = NamedList(this, "ComboBox3", {"全部"_gbk, "已启用"_gbk, "未启用"_gbk});
  auto* find = NamedButton(this, "BitBtn11", "检索"_gbk);
  auto* tickAll = NamedButton(this, "BitBtn4", "全部选中"_gbk);
  auto* tickNone = NamedButton(this, "BitBtn5", "取消选中"_gbk);
  auto* exportButton = NamedButton(this, "BitBtn12", "批量导出"_gbk);
  auto* importButton = NamedButton(this, "BitBtn13", "批量导入"_gbk);
  grid_ = new SelectGrid(KeywordColumns(), this);
  grid_->setObjectName("DBGridEh2");
  auto* add = NamedButton(this, "BitBtn1", "新增关键词"_gbk);
  auto* modify = NamedButton(this, "btn1", "修改关键词"_gbk);
  auto* del = NamedButton(this, "BitBtn2", "删除关键词"_gbk);
  auto* batchEnabled = NamedButton(this, "BitBtn6", "批改启用状态"_gbk);
  auto* batchCategory = NamedButton(this, "BitBtn7", "批改分类栏目"_gbk);
  auto* batchSource = NamedButton(this, "BitBtn9", "批改采集来源"_gbk);
  auto* batchDelete = NamedButton(this, "BitBtn10", "批量删除"_gbk);
  auto* ok = NamedButton(this, "BitBtn3", "确  定"_gbk);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(FromGbk("分类栏目："_gbk), this));
  top->addWidget(category_, 1);
  top->addWidget(categories);
  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(new QLabel(FromGbk("关键词:"_gbk), this));
  searchRow->addWidget(search_, 1);
  searchRow->addWidget(new QLabel(FromGbk("启用状态："_gbk), this));
  searchRow->addWidget(state_);
  searchRow->addWidget(find);
  auto* tickRow = new QHBoxLayout;
  for (QPushButton* b : {tickAll, tickNone, exportButton, importButton}) tickRow->addWidget(b);
  tickRow->addStretch();
  auto* commands = new QGridLayout;
  commands->addWidget(add, 0, 0);
  commands->addWidget(modify, 0, 1);
  commands->addWidget(del, 0, 2);
  commands->addWidget(ok, 0, 3);
  commands->addWidget(batchEnabled, 1, 0);
  commands->addWidget(batchCategory, 1, 1);
  commands->addWidget(batchSource, 1, 2);
  commands->addWidget(batchDelete, 1, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(searchRow);
  layout->addLayout(tickRow);
  layout->addWidget(grid_, 1);
  layout->addLayout(commands);
  setFixedSize(668, 564);

  connect(category_, &QComboBox::currentIndexChanged, this, [this] { ReloadGrid(); });
  connect(categories, &QPushButton::clicked, this, &Tfrmkeyword::CategoriesClick);
  connect(find, &QPushButton::clicked, this, &Tfrmkeyword::SearchClick);
  connect(tickAll, &QPushButton::clicked, this, [this] { grid_->TickAll(true); });
  connect(tickNone, &QPushButton::clicked, this, [this] { grid_->TickAll(false); });
  connect(exportButton, &QPushButton::clicked, this, &Tfrmkeyword::ExportClick);
  connect(importButton, &QPushButton::clicked, this, &Tfrmkeyword::ImportClick);
  connect(grid_, &SelectGrid::rowDoubleClicked, this, [this] { ModifyClick(); });
  connect(add, &QPushButton::clicked, this, &Tfrmkeyword::AddClick);
  connect(modify, &QPushButton::clicked, this, &Tfrmkeyword::ModifyClick);
  connect(del, &QPushButton::clicked, this, &Tfrmkeyword::DeleteClick);
  connect(batchEnabled, &QPushButton::clicked, this, &Tfrmkeyword::BatchEnabledClick);
  connect(batchCategory, &QPushButton::clicked, this, &Tfrmkeyword::BatchCategoryClick);
  connect(batchSource, &QPushButton::clicked, this, &Tfrmkeyword::BatchSourceClick);
  connect(batchDelete, &QPushButton::clicked, this, &Tfrmkeyword::BatchDeleteClick);
  connect(ok, &QPushButton::clicked, this, &Tfrmkeyword::OkClick);

  FillCategories();
  ReloadGrid();
}

void Tfrmkeyword::FillCategories() {
  QSignalBlocker block(category_);
  std::vector<std::string> names{"全部"_gbk};
  try {
    for (Recordset rs = conn_.Open("select clsid,cls from clstab order by clsid desc"); !rs.Eof(); rs.Next())
      names.push_back(rs["cls"].AsString());
  } catch (const StoreError&) {
  }
  FillList(category_, names);
}

void Tfrmkeyword::ReloadGrid() { grid_->TryLoad(conn_, KeywordGridSql(ListText(category_))); }

void Tfrmkeyword::SearchClick() {
  std::string text = TrimText(ToGbk(search_->text()));
  search_->setText(FromGbk(text));
  grid_->TryLoad(conn_, KeywordSearchSql(text, ListText(state_)));
}

void Tfrmkeyword::AddClick() {
  if (category_->count() <= 1) {
    ShowMessage("请先新增分类栏目[点击窗口最上面的管理分类栏目]!"_gbk);
    return;
  }
  TfrmAddKey dialog(conn_, this);
  dialog.Prepare(ListText(category_));
  dialog.SetOnContinue([this] { ReloadGrid(); });
  dialog.exec();
  ReloadGrid();
  changed_ = true;
}

void Tfrmkeyword::ModifyClick() {
  int row = grid_->CurrentRow();
  if (row < 0) return;
  TfrmAddKey dialog(conn_, this);
  dialog.Prepare(grid_->Text(row, "cls"));
  dialog.SetModify(grid_->Int(row, "id"), grid_->Text(row, "keyword"), grid_->Text(row, "source"),
                   grid_->Bool(row, "isvalid"));
  dialog.exec();
  ReloadGrid();
  grid_->SetCurrentRow(row);
  changed_ = true;
}

void Tfrmkeyword::DeleteClick() {
  if (!DeleteCurrentRow(grid_, conn_, "keystrings", "keyword", "您确定要删除关键词："_gbk,
                        "删除关键词确认"_gbk))
    return;
  PurgeDisabledKeywordItems(conn_);
  changed_ = true;
}

void Tfrmkeyword::BatchEnabledClick() {
  bool enabled = true;
  changed_ |= RunBatch(
      grid_, "请先勾选需要批量修改启用状态的关键词!"_gbk, [&](int) { return PickEnabledState(this, enabled); },
      [&](int r) {
        grid_->SetBool(r, "isvalid", enabled);
        conn_.Execute(std::string("update keystrings set isvalid=") + (enabled ? "true" : "false") +
                      "  where id=" + grid_->Text(r, "id"));
      });
}

void Tfrmkeyword::BatchCategoryClick() {
  TfrmeditCLS picker(this);
  std::string name, clsid;
  auto pick = [&](int) {
    try {
      picker.FillCategories(conn_);
    } catch (const StoreError&) {
    }
    if (picker.exec() != QDialog::Accepted) return false;
    name = picker.Text();
    try {
      clsid = std::to_string(CategoryIdOf(conn_, name));
    } catch (const StoreError&) {
      clsid = "0";
    }
    return true;
  };
  changed_ |= RunBatch(grid_, "请先勾选需要批量修改分类栏目的关键词!"_gbk, pick, [&](int r) {
    grid_->SetText(r, "cls", name);
    grid_->SetText(r, "clsid", clsid);
    conn_.Execute("update keystrings set clsid=" + clsid + "  where id=" + grid_->Text(r, "id"));
  });
}

void Tfrmkeyword::BatchSourceClick() {
  std::string list;
  auto pick = [&](int) {
    TfrmeditSource picker(conn_, this);  // not preset: built-in ticked, no group
    if (picker.exec() != QDialog::Accepted) return false;
    list = picker.Result();
    return true;
  };
  changed_ |= RunBatch(grid_, "请先勾选需要批量修改采集来源的关键词!"_gbk, pick, [&](int r) {
    grid_->SetText(r, "source", list);
    conn_.Execute("update keystrings set source=" + Q(list) + " where id=" + grid_->Text(r, "id"));
  });
}

void Tfrmkeyword::BatchDeleteClick() {
  auto ask = [](int count) {
    return AskYesNo("您确定要批量删除勾选的"_gbk + std::to_string(count) + "个关键词吗?"_gbk, "批量删除关键词确认"_gbk);
  };
  bool ran = RunBatch(
      grid_, "请先勾选需要批量删除的关键词!"_gbk, ask,
      [&](int r) { conn_.Execute("delete from  keystrings   where id=" + grid_->Text(r, "id")); }, false);
  if (!ran) return;
  changed_ = true;
  try {
    PurgeDisabledKeywordItems(conn_);
  } catch (const StoreError&) {
  }
  ReloadGrid();
}

void Tfrmkeyword::CategoriesClick() {
  std::string previous = ListText(category_);
  {
    TfrmCls window(conn_, this);
    window.exec();
  }
  FillCategories();
  {
    QSignalBlocker block(category_);
    SelectEntry(category_, previous);
  }
  ReloadGrid();
  changed_ = true;
}

void Tfrmkeyword::ExportClick() { ExportList(this, conn_, ListKind::Keywords); }

void Tfrmkeyword::ImportClick() {
  if (!ImportList(this, conn_, ListKind::Keywords)) return;
  ReloadGrid();
  changed_ = true;
}

void Tfrmkeyword::OkClick() {
  if (changed_) CustLog("关键词管理界面修改关键词，重启采集程序:"_gbk);
  accept();
}

void OpenKeywordManager(QWidget* parent, Connection& conn) {
  Tfrmkeyword window(conn, parent);
  window.exec();
  if (window.Changed()) KeywordFollowUp("");
}
