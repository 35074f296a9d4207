#include "client/widgets/select_grid.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "common/text/byte_text.h"

namespace {

bool TextIsTrue(const std::string& v) { return v == "1" || v == "-1" || bytetext::LowerAsciiText(v) == "true"; }

// Compares numerically when both texts are numbers.
bool LessThan(const std::string& a, const std::string& b) {
  char* endA = nullptr;
  char* endB = nullptr;
  double x = std::strtod(a.c_str(), &endA);
  double y = std::strtod(b.c_str(), &endB);
  if (!a.empty() && !b.empty() && *endA == 0 && *endB == 0) return x < y;
  return a < b;
}

}  // namespace

class SelectGridModel : public QAbstractTableModel {
 public:
  explicit SelectGridModel(const std::vector<GridColumn>& columns) : columns_(columns) {}

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(columns_.size()); }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const GridColumn& c = columns_[index.column()];
    int r = index.row();
    if (c.kind == GridColumn::Kind::Tick) {
      if (role == Qt::CheckStateRole) return ticks_[r] ? Qt::Checked : Qt::Unchecked;
      return {};
    }
    if (c.kind == GridColumn::Kind::Check) {
      if (role == Qt::CheckStateRole) return TextIsTrue(Value(r, c.field)) ? Qt::Checked : Qt::Unchecked;
      return {};
    }
    if (role == Qt::DisplayRole) return FromGbk(Value(r, c.field));
    return {};
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || role != Qt::CheckStateRole) return false;
    if (columns_[index.column()].kind != GridColumn::Kind::Tick) return false;
    ticks_[index.row()] = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.isValid() && columns_[index.column()].kind == GridColumn::Kind::Tick) f |= Qt::ItemIsUserCheckable;
    return f;
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return FromGbk(columns_[section].title);
    return {};
  }

  std::string Value(int r, const std::string& field) const {
    auto calc = calculated_.find(field);
    if (calc != calculated_.end()) return calc->second(rows_[r]);
    auto it = rows_[r].find(bytetext::LowerAsciiText(field));
    return it == rows_[r].end() ? std::string() : it->second;
  }

  void Reset(std::vector<GridRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    ticks_.assign(rows_.size(), false);
    endResetModel();
  }

  void Set(int r, const std::string& field, const std::string& v) {
    rows_[r][bytetext::LowerAsciiText(field)] = v;
    emit dataChanged(index(r, 0), index(r, columnCount() - 1));
  }

  void Remove(int r) {
    beginRemoveRows({}, r, r);
    rows_.erase(rows_.begin() + r);
    ticks_.erase(ticks_.begin() + r);
    endRemoveRows();
  }

  void SetTick(int r, bool t) {
    ticks_[r] = t;
    emit dataChanged(index(r, 0), index(r, 0), {Qt::CheckStateRole});
  }

  void Sort(const std::string& field, bool ascending) {
    std::vector<size_t> order(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      const std::string va = Value(int(a), field), vb = Value(int(b), field);
      return ascending ? LessThan(va, vb) : LessThan(vb, va);
    });
    std::vector<GridRow> rows;
    std::vector<bool> ticks;
    for (size_t i : order) {
      rows.push_back(rows_[i]);
      ticks.push_back(ticks_[i]);
    }
    beginResetModel();
    rows_ = std::move(rows);
    ticks_ = std::move(ticks);
    endResetModel();
  }

  const std::vector<GridColumn>& columns_;
  std::vector<GridRow> rows_;
  std::vector<bool> ticks_;
  std::map<std::string, std::function<std::string(const GridRow&)>> calculated_;
};

SelectGrid::SelectGrid(std::vector<GridColumn> columns, QWidget* parent)
    : QWidget(parent), columns_(std::move(columns)) {
  model_ = new SelectGridModel(columns_);
  model_->setParent(this);
  view_ = new QTableView(this);
  view_->setObjectName("view");
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setAlternatingRowColors(true);
  QPalette palette = view_->palette();
  palette.setColor(QPalette::AlternateBase, QColor(0xE6, 0xF0, 0xFF));  // light blue tint of odd rows
  view_->setPalette(palette);
  view_->verticalHeader()->setDefaultSectionSize(20);
  view_->verticalHeader()->hide();
  view_->horizontalHeader()->setSectionsClickable(true);
  for (size_t i = 0; i < columns_.size(); ++i) view_->setColumnWidth(int(i), columns_[i].width);

  auto* footer = new QWidget(this);
  footerLayout_ = new QHBoxLayout(footer);
  footerLayout_->setContentsMargins(0, 0, 0, 0);
  footerLayout_->setSpacing(0);
  for (size_t i = 0; i < columns_.size(); ++i) {
    auto* label = new QLabel(footer);
    label->setObjectName(QString("footer%1").arg(i));
    label->setFixedWidth(columns_[i].width);
    footerLayout_->addWidget(label);
    footers_.push_back(label);
  }
  footerLayout_->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(view_);
  layout->addWidget(footer);

  connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    if (columns_[section].kind == GridColumn::Kind::Tick) return;
    sortAscending_ = sortColumn_ == section ? !sortAscending_ : true;
    sortColumn_ = section;
    SortBy(columns_[section].field, sortAscending_);
  });
  connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { AlignFooter(); });
  connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) emit rowDoubleClicked(index.row());
  });
  auto* find = new QShortcut(QKeySequence::Find, this);
  find->setContext(Qt::WidgetWithChildrenShortcut);
  connect(find, &QShortcut::activated, this, [this] { AskFind(); });
  UpdateFooter();
}

SelectGrid::~SelectGrid() = default;

void SelectGrid::SetCalculated(const std::string& field, std::function<std::string(const GridRow&)> calc) {
  model_->calculated_[field] = std::move(calc);
}

void SelectGrid::Load(Connection& conn, const std::string& sql) {
  Recordset rs = conn.Open(sql);
  std::vector<GridRow> rows;
  std::vector<std::string> names;
  for (int i = 0; i < rs.FieldCount(); ++i) {
    std::string name = bytetext::LowerAsciiText(rs.FieldName(i));
    size_t dot = name.rfind('.');
    names.push_back(dot == std::string::npos ? name : name.substr(dot + 1));
  }
  for (; !rs.Eof(); rs.Next()) {
    GridRow row;
    for (int i = 0; i < rs.FieldCount(); ++i) row[names[i]] = rs.FieldAt(i).AsString();
    rows.push_back(std::move(row));
  }
  lastSql_ = sql;
  model_->Reset(std::move(rows));
  if (sortColumn_ >= 0) model_->Sort(columns_[sortColumn_].field, sortAscending_);
  if (RowCount() > 0) SetCurrentRow(0);
  UpdateFooter();
}

bool SelectGrid::TryLoad(Connection& conn, const std::string& sql) {
  try {
    Load(conn, sql);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void SelectGrid::ReloadKeepingTicks(Connection& conn, const std::string& keyField) {
  std::vector<std::string> ticked = TickedValues(keyField);
  std::string current = Text(CurrentRow(), keyField);
  Load(conn, lastSql_);
  TickRowsWith(keyField, ticked);
  SetCurrentRow(FindRow(keyField, current));
}

int SelectGrid::RowCount() const { return model_->rowCount(); }

int SelectGrid::CurrentRow() const {
  if (RowCount() == 0) return -1;
  int r = view_->currentIndex().row();
  return r < 0 ? 0 : r;
}

void SelectGrid::SetCurrentRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  view_->setCurrentIndex(model_->index(row, columns_.size() > 1 ? 1 : 0));
  view_->selectRow(row);
}

int SelectGrid::FindRow(const std::string& field, const std::string& value) const {
  for (int r = 0; r < RowCount(); ++r)
    if (model_->Value(r, field) == value) return r;
  return -1;
}

std::string SelectGrid::Text(int row, const std::string& field) const {
  if (row < 0 || row >= RowCount()) return {};
  return model_->Value(row, field);
}

int SelectGrid::Int(int row, const std::string& field) const { return std::atoi(Text(row, field).c_str()); }

bool SelectGrid::Bool(int row, const std::string& field) const { return TextIsTrue(Text(row, field)); }

void SelectGrid::SetText(int row, const std::string& field, const std::string& value) {
  if (row < 0 || row >= RowCount()) return;
  model_->Set(row, field, value);
}

void SelectGrid::SetBool(int row, const std::string& field, bool value) { SetText(row, field, value ? "1" : "0"); }

void SelectGrid::RemoveRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  model_->Remove(row);
  if (RowCount() > 0) SetCurrentRow(std::min(row, RowCount() - 1));
  UpdateFooter();
}

bool SelectGrid::Ticked(int row) const { return row >= 0 && row < RowCount() && model_->ticks_[row]; }

void SelectGrid::SetTicked(int row, bool ticked) {
  if (row >= 0 && row < RowCount()) model_->SetTick(row, ticked);
}

void SelectGrid::TickAll(bool ticked) {
  FrozenGrid frozen(this);
  for (int r = 0; r < RowCount(); ++r) model_->SetTick(r, ticked);
}

std::vector<int> SelectGrid::TickedRows() const {
  std::vector<int> rows;
  for (int r = 0; r < RowCount(); ++r)
    if (model_->ticks_[r]) rows.push_back(r);
  return rows;
}

std::vector<std::string> SelectGrid::TickedValues(const std::string& field) const {
  std::vector<std::string> values;
  for (int r : TickedRows()) values.push_back(Text(r, field));
  return values;
}

void SelectGrid::TickRowsWith(const std::string& field, const std::vector<std::string>& values) {
  for (int r = 0; r < RowCount(); ++r)
    if (std::find(values.begin(), values.end(), Text(r, field)) != values.end()) model_->SetTick(r, true);
}

void SelectGrid::SortBy(const std::string& field, bool ascending) {
  int current = CurrentRow();
  GridRow currentRow = current >= 0 ? model_->rows_[current] : GridRow();
  model_->Sort(field, ascending);
  for (int r = 0; r < RowCount(); ++r)
    if (model_->rows_[r] == currentRow) {
      SetCurrentRow(r);
      break;
    }
}

bool SelectGrid::FindNext(const QString& text) {
  if (text.isEmpty() || RowCount() == 0) return false;
  int start = CurrentRow();
  for (int step = 1; step <= RowCount(); ++step) {
    int r = (start + step) % RowCount();
    for (const GridColumn& c : columns_) {
      if (c.kind != GridColumn::Kind::Text) continue;
      if (FromGbk(model_->Value(r, c.field)).contains(text, Qt::CaseInsensitive)) {
        SetCurrentRow(r);
        return true;
      }
    }
  }
  return false;
}

void SelectGrid::AddMenuItem(const std::string& caption, std::function<void()> run) {
  if (!menu_) {
    menu_ = new QMenu(this);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { menu_->popup(view_->viewport()->mapToGlobal(p)); });
  }
  menu_->addAction(FromGbk(caption), this, std::move(run));
}

QString SelectGrid::FooterText(int column) const { return footers_[column]->text(); }

void SelectGrid::UpdateFooter() {
  for (size_t i = 0; i < columns_.size(); ++i) {
    switch (columns_[i].footer) {
      case GridColumn::Footer::None:
        footers_[i]->clear();
        break;
      case GridColumn::Footer::Label:
        footers_[i]->setText(FromGbk(columns_[i].footerText));
        break;
      case GridColumn::Footer::Count:
        footers_[i]->setText(QString::number(RowCount()));
        break;
    }
  }
}

void SelectGrid::AlignFooter() {
  for (size_t i = 0; i < columns_.size(); ++i) footers_[i]->setFixedWidth(view_->columnWidth(int(i)));
}

void SelectGrid::AskFind() {
  bool ok = false;
  QString text =
      QInputDialog::getText(this, FromGbk("查找"_gbk), FromGbk("查找内容:"_gbk), QLineEdit::Normal, lastFind_, &ok);
  if (!ok || text.isEmpty()) return;
  lastFind_ = text;
  FindNext(text);
}

FrozenGrid::FrozenGrid(SelectGrid* grid, bool keepRow) : grid_(grid), row_(grid->CurrentRow()), keepRow_(keepRow) {
  grid_->View()->setUpdatesEnabled(false);
}

FrozenGrid::~FrozenGrid() {
  if (keepRow_) grid_->SetCurrentRow(row_);
  grid_->View()->setUpdatesEnabled(true);
}
