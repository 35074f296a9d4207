#pragma once
// The base of the list windows (keywords, filter words, information sources,
// subscribed pages, search sources): the rows of one table in a select grid with a
// tick column, the row "全部选中", "取消选中", "批量导出", "批量导入" above the grid, the
// commands every such window has ("新增…", "修改…", "删除…", "批改启用状态", "确  定",
// export and import) and the changed flag its opener reads. A window adds its own
// filters above the grid, its row dialogs and its further batch commands.
#include <QDialog>
#include <string>
#include <utility>
#include <vector>

#include "client/spreadsheet/list_transfer.h"
#include "client/widgets/select_grid.h"

class Connection;
class QHBoxLayout;
class QLayout;
class QPushButton;
class QVBoxLayout;

// The object names of the shared controls; the windows use one of two families.
struct GridListNames {
  const char* tickAll;
  const char* tickNone;
  const char* exportList;
  const char* importList;
  const char* grid;
  const char* add;
  const char* edit;
  const char* del;
  const char* batchEnabled;
  const char* ok;
};
// "btnTickAll", "btnAdd", "DBGridEh1", ...: the source, subscribed-page and search-source windows.
extern const GridListNames kNamedListButtons;
// "BitBtn4", "BitBtn1", "DBGridEh2", ...: the keyword and filter-word windows.
extern const GridListNames kNumberedListButtons;

// What the shared parts need to know of one list window. Texts are GBK.
struct GridListShape {
  const char* objectName;       // the window's
  std::string caption;          // the window's title
  GridListNames names;
  ListKind list;                // what "批量导出" and "批量导入" move
  std::string addCaption;       // "新增关键词"
  std::string editCaption;      // "修改关键词"
  std::string deleteCaption;    // "删除关键词"
  std::string table;            // the table rows are deleted from and enabled in (by id)
  std::string nameField;        // the grid field the delete question names
  std::string deleteQuestion;   // "您确定要删除关键词：" (the name and "吗?" follow)
  std::string deleteTitle;      // "删除关键词确认"
  std::string nothingToEnable;  // "批改启用状态" with no row ticked
  std::string enablePicker;     // the enabled-state picker's caption ("" keeps its own)
  std::string okLog;            // the cust.log line of "确  定" after a change ("" = none)
  bool importMarksChanged = false;  // true: a read import marks changed even when it added nothing
  bool editOnDoubleClick = true;    // a double click on a row runs the edit command
};

class GridListWindow : public QDialog {
  Q_OBJECT
 public:
  bool Changed() const { return changed_; }
  SelectGrid* Grid() const { return grid_; }

  virtual void AddClick() = 0;
  virtual void EditClick() = 0;
  // Asks, deletes the current row from the table and the grid, marks changed.
  void DeleteClick();
  // The enabled-state picker, then every ticked row's isvalid in the table and the grid.
  void BatchEnabledClick();
  void ExportClick();
  // The import, then the grid reloaded and the list marked changed.
  void ImportClick();
  // Logs a change (when the window has a log line) and closes the window.
  void OkClick();

 protected:
  GridListWindow(Connection& conn, GridListShape shape, QWidget* parent);

  // The parts are created in the order the window's controls were always created (the
  // focus moves in that order), each call at its place in the window's constructor.
  //
  // "全部选中", "取消选中", "批量导出", "批量导入" and after them the window's own buttons of
  // that row (object name, caption), which are returned; then the grid.
  std::vector<QPushButton*> MakeTickRowAndGrid(std::vector<GridColumn> columns,
                                               const std::vector<std::pair<const char*, std::string>>& more = {});
  struct RowButtons {
    QPushButton* add;
    QPushButton* edit;
    QPushButton* del;
  };
  // "新增…", "修改…", "删除…", connected to their commands.
  RowButtons MakeRowButtons();
  QPushButton* MakeBatchEnabledButton();
  QPushButton* MakeOkButton();
  // The grid's context menu entries "全部选中&" and "取消选中&".
  void AddTickMenuItems();
  // Puts the tick row, the grid (taking the spare height) and `commands` under what the
  // window laid out in `layout`, and fixes the window's size.
  void FinishLayout(QVBoxLayout* layout, QLayout* commands, int width, int height);

  // After an import: the grid's last query again, unless the window reloads otherwise.
  virtual void ReloadAfterImport();
  // After a row was deleted, before the list is marked changed.
  virtual void AfterDelete() {}

  // A refusal of the list's rules (a message that is not empty) is shown; true then.
  static bool Refused(const std::string& message);
  // After a row was added: the grid's last query again, keeping the ticks, and the list changed.
  void RowAdded();

  Connection& conn_;
  bool changed_ = false;
  SelectGrid* grid_ = nullptr;

 private:
  GridListShape shape_;
  QHBoxLayout* tickRow_ = nullptr;
};
