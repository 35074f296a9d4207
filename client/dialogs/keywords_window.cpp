// Tfrmkeyword ("管理关键词"): the keywords window.
#include "client/dialogs/keywords_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/dialogs/keyword_dialog.h"
#include "client/dialogs/categories_window.h"
#include "client/dialogs/category_picker.h"
#include "client/dialogs/keyword_sources_picker.h"
#include "client/dialogs/keyword_follow_up.h"
#include "client/list_rules/keyword_rules.h"
#include "client/list_rules/name_rules.h"
#include "client/app/prompts.h"
#include "client/widgets/batch_command.h"
#include "client/widgets/form_parts.h"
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

GridListShape KeywordsShape() {
  return {.objectName = "frmkeyword",
          .caption = "管理关键词"_gbk,
          .names = kNumberedListButtons,
          .list = ListKind::Keywords,
          .addCaption = "新增关键词"_gbk,
          .editCaption = "修改关键词"_gbk,
          .deleteCaption = "删除关键词"_gbk,
          .table = "keystrings",
          .nameField = "keyword",
          .deleteQuestion = "您确定要删除关键词："_gbk,
          .deleteTitle = "删除关键词确认"_gbk,
          .nothingToEnable = "请先勾选需要批量修改启用状态的关键词!"_gbk,
          .okLog = "关键词管理界面修改关键词，重启采集程序:"_gbk,
          .importMarksChanged = true};
}

}  // namespace

Tfrmkeyword::Tfrmkeyword(Connection& conn, QWidget* parent) : GridListWindow(conn, KeywordsShape(), parent) {
  category_ = NamedList(this, "ComboBox1", {});
  auto* categories = NamedButton(this, "BitBtn8", "管理分类栏目"_gbk);
  search_ = new QLineEdit(this);
  search_->setObjectName("Edit1");
  state_ = NamedList(this, "ComboBox3", {"全部"_gbk, "已启用"_gbk, "未启用"_gbk});
  auto* find = NamedButton(this, "BitBtn11", "检索"_gbk);
  MakeTickRowAndGrid(KeywordColumns());
  const RowButtons row = MakeRowButtons();
  auto* batchEnabled = MakeBatchEnabledButton();
  auto* batchCategory = NamedButton(this, "BitBtn7", "批改分类栏目"_gbk);
  auto* batchSource = NamedButton(this, "BitBtn9", "批改采集来源"_gbk);
  auto* batchDelete = NamedButton(this, "BitBtn10", "批量删除"_gbk);
  auto* ok = MakeOkButton();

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
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(searchRow);
  FinishLayout(layout,
               ButtonGrid({{row.add, row.edit, row.del, ok}, {batchEnabled, batchCategory, batchSource, batchDelete}}),
               668, 564);

  connect(category_, &QComboBox::currentIndexChanged, this, [this] { ReloadGrid(); });
  connect(categories, &QPushButton::clicked, this, &Tfrmkeyword::CategoriesClick);
  connect(find, &QPushButton::clicked, this, &Tfrmkeyword::SearchClick);
  connect(batchCategory, &QPushButton::clicked, this, &Tfrmkeyword::BatchCategoryClick);
  connect(batchSource, &QPushButton::clicked, this, &Tfrmkeyword::BatchSourceClick);
  connect(batchDelete, &QPushButton::clicked, this, &Tfrmkeyword::BatchDeleteClick);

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

void Tfrmkeyword::EditClick() {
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

void Tfrmkeyword::AfterDelete() { PurgeDisabledKeywordItems(conn_); }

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

void OpenKeywordManager(QWidget* parent, Connection& conn) {
  Tfrmkeyword window(conn, parent);
  window.exec();
  if (window.Changed()) KeywordFollowUp("");
}
