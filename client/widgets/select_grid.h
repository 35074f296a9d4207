#pragma once
// The grid of every management window: the rows of a query held in the window,
// a tick column of its own (ticks never reach the database), local sorting by a
// click on a column title, a find dialog (Ctrl+F), footer texts and counts under
// the columns, whole-row selection and odd rows tinted. Real changes are SQL
// statements run by the window, which then changes the grid row to match.
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Connection;
class QTableView;
class QLabel;
class QHBoxLayout;
class QMenu;
class SelectGridModel;

struct GridColumn {
  enum class Kind { Tick, Text, Check };  // Tick: the editable tick box; Check: a read-only flag
  enum class Footer { None, Label, Count };
  std::string field;  // column of the query (or of a calculated value)
  std::string title;  // GBK
  int width = 80;
  Kind kind = Kind::Text;
  Footer footer = Footer::None;
  std::string footerText;  // GBK, for Footer::Label
};

// One loaded row: field name (lower case) -> text as the store renders it (GBK).
using GridRow = std::map<std::string, std::string>;

class SelectGrid : public QWidget {
  Q_OBJECT
 public:
  explicit SelectGrid(std::vector<GridColumn> columns, QWidget* parent = nullptr);
  ~SelectGrid() override;

  // A column worked out from the row ("采集方式" from idepth).
  void SetCalculated(const std::string& field, std::function<std::string(const GridRow&)> calc);

  // Replaces the rows by those of the query; ticks are cleared. Throws StoreError.
  void Load(Connection& conn, const std::string& sql);
  // The same, keeping the last content when the query fails; false then.
  bool TryLoad(Connection& conn, const std::string& sql);
  const std::string& LastSql() const { return lastSql_; }
  // Re-runs the last query, ticks again the rows whose `keyField` was ticked and
  // returns to the row that was current. Throws StoreError.
  void ReloadKeepingTicks(Connection& conn, const std::string& keyField);

  int RowCount() const;
  int CurrentRow() const;  // -1 when empty
  void SetCurrentRow(int row);
  // Row whose `field` holds `value`, or -1.
  int FindRow(const std::string& field, const std::string& value) const;

  std::string Text(int row, const std::string& field) const;
  int Int(int row, const std::string& field) const;
  bool Bool(int row, const std::string& field) const;
  void SetText(int row, const std::string& field, const std::string& value);
  void SetBool(int row, const std::string& field, bool value);
  void RemoveRow(int row);

  bool Ticked(int row) const;
  void SetTicked(int row, bool ticked);
  void TickAll(bool ticked);
  std::vector<int> TickedRows() const;
  // The `field` values of the ticked rows (ids, to put the ticks back after a reload).
  std::vector<std::string> TickedValues(const std::string& field) const;
  void TickRowsWith(const std::string& field, const std::vector<std::string>& values);

  // Sorts the loaded rows by a column, ascending or descending.
  void SortBy(const std::string& field, bool ascending);
  // Moves to the next row (after the current one, wrapping) whose visible text holds `text`; false when none.
  bool FindNext(const QString& text);

  // An entry of the grid's context menu.
  void AddMenuItem(const std::string& caption, std::function<void()> run);

  QTableView* View() const { return view_; }
  QString FooterText(int column) const;

 signals:
  void rowDoubleClicked(int row);

 private:
  void UpdateFooter();
  void AskFind();
  void AlignFooter();

  std::vector<GridColumn> columns_;
  SelectGridModel* model_;
  QTableView* view_;
  QHBoxLayout* footerLayout_;
  QMenu* menu_ = nullptr;
  std::vector<QLabel*> footers_;
  std::string lastSql_;
  int sortColumn_ = -1;
  bool sortAscending_ = true;
  QString lastFind_;
};

// Freezes a grid's display while a batch command runs and returns the cursor to
// the row that was current.
class FrozenGrid {
 public:
  explicit FrozenGrid(SelectGrid* grid, bool keepRow = true);
  ~FrozenGrid();

 private:
  SelectGrid* grid_;
  int row_;
  bool keepRow_;
};
