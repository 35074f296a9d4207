#include "client/dialogs/name_list_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/list_rules/name_rules.h"
#include "client/app/prompts.h"
#include "client/widgets/form_parts.h"
#include "client/widgets/select_grid.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"

NameListWindow::NameListWindow(Connection& conn, const NameListKind& kind, QWidget* parent)
    : QDialog(parent), conn_(conn), kind_(kind) {
  setWindowTitle(FromGbk(kind.caption));
  GridColumn name{kind.nameField, kind.gridTitle, 220, GridColumn::Kind::Text, GridColumn::Footer::Label,
                  "网站数 "_gbk};
  grid_ = new SelectGrid({name}, this);
  grid_->setObjectName("DBGrid1");

  auto* add = NamedButton(this, "btnAdd", "新增"_gbk);
  auto* del = NamedButton(this, "btnDelete", "删除"_gbk);
  auto* rename = NamedButton(this, "btnModify", "修改"_gbk);
  auto* ok = NamedButton(this, "btnOk", "确定"_gbk);
  connect(add, &QPushButton::clicked, this, &NameListWindow::AddClick);
  connect(del, &QPushButton::clicked, this, &NameListWindow::DeleteClick);
  connect(rename, &QPushButton::clicked, this, &NameListWindow::RenameClick);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);  // Escape closes the dialog as well

  auto* side = new QVBoxLayout;
  if (kind.ordered) {
    auto* up = NamedButton(this, "btnUp", "↑"_gbk);
    auto* down = NamedButton(this, "btnDown", "↓"_gbk);
    up->setToolTip(FromGbk("向上调整"_gbk));
    down->setToolTip(FromGbk("向下调整"_gbk));
    connect(up, &QPushButton::clicked, this, [this] { MoveClick(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveClick(1); });
    side->addWidget(up);
    side->addWidget(down);
  }
  side->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(grid_, 1);
  top->addLayout(side);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {add, del, rename, ok}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  setFixedSize(360, 400);
  Reload();
}

void NameListWindow::Reload() { grid_->Load(conn_, kind_.listSql); }

void NameListWindow::AddClick() {
  std::string typed;
  // A cancelled prompt gives an empty name, except for groups, where it does nothing.
  if (!InputText(kind_.addTitle, kind_.addPrompt, typed)) {
    if (&kind_ == &GroupList()) return;
    typed.clear();
  }
  ListOutcome out = AddName(conn_, kind_, typed);
  if (!out.message.empty()) ShowMessage(out.message);
  if (!out.changed) return;
  changed_ = true;
  std::string name = CleanName(typed);
  Reload();
  grid_->SetCurrentRow(grid_->FindRow(kind_.nameField, name));
}

void NameListWindow::RenameClick() {
  int row = grid_->CurrentRow();
  if (row < 0) return;
  std::string old = grid_->Text(row, kind_.nameField);
  std::string typed = old;
  if (!InputText(kind_.renameTitle, kind_.renamePrompt, typed)) return;
  ListOutcome out = RenameName(conn_, kind_, grid_->Int(row, kind_.idField), old, typed);
  if (!out.message.empty()) ShowMessage(out.message);
  if (!out.changed) return;
  changed_ = true;
  grid_->SetText(row, kind_.nameField, CleanName(typed));
}

void NameListWindow::DeleteClick() {
  int row = grid_->CurrentRow();
  if (row < 0) return;
  ListOutcome out = DeleteName(conn_, kind_, grid_->Int(row, kind_.idField), grid_->Text(row, kind_.nameField));
  if (!out.message.empty()) ShowMessage(out.message);
  if (!out.changed) return;
  changed_ = true;
  grid_->RemoveRow(row);
}

void NameListWindow::MoveClick(int step) {
  int row = grid_->CurrentRow();
  int other = row + step;
  if (!kind_.ordered || row < 0 || other < 0 || other >= grid_->RowCount()) return;
  std::string otherId = grid_->Text(other, kind_.idField);
  SwapOrder(conn_, kind_, grid_->Int(row, kind_.idField), grid_->Int(other, kind_.idField));
  changed_ = true;
  Reload();
  // The cursor goes to the row the moved one was swapped with.
  grid_->SetCurrentRow(grid_->FindRow(kind_.idField, otherId));
}
