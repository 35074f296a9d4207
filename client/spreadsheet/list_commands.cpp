// The export and import commands as the buttons and menus run them: file
// dialogs, the overwrite question and the messages. The save dialog offers the
// .xls workbook first (the lists' default), then .xlsx and .csv; the open
// dialog shows all three at once first.
#include <QWidget>
#include <exception>
#include <filesystem>
#include <iterator>

#include "client/app/prompts.h"
#include "client/spreadsheet/list_definitions.h"
#include "client/spreadsheet/list_transfer.h"
#include "client/spreadsheet/sheet_file_writer.h"
#include "common/core/gbk.h"

namespace {

// The file types in the order of the dialogs' filter.
constexpr SheetFileType kTypes[] = {SheetFileType::Xls, SheetFileType::Xlsx, SheetFileType::Csv};

// The save dialog: one type per entry, in kTypes order.
const std::string& SaveFilter() {
  static const std::string filter = "EXCEL文件|*.xls|EXCEL 2007文件|*.xlsx|CSV文件(逗号分隔)|*.csv"_gbk;
  return filter;
}

// The open dialog: every readable type at once first; any file last, for files
// whose names are written in capitals.
const std::string& OpenFilter() {
  static const std::string filter = "所有支持的表格|*.xls;*.xlsx;*.csv|"_gbk + SaveFilter() + "|所有文件|*"_gbk;
  return filter;
}

// A name that ends in .xls, .xlsx or .csv keeps it and is written as such;
// any other name gets the extension of the type chosen in the dialog.
std::string WithExtension(const std::string& path, int chosenFilter) {
  bool known = false;
  SheetFileTypeOf(path, &known);
  if (known) return path;
  const int i = chosenFilter >= 0 && chosenFilter < static_cast<int>(std::size(kTypes)) ? chosenFilter : 0;
  return path + SheetFileExtension(kTypes[i]);
}

}  // namespace

void ExportList(QWidget*, Connection& db, ListKind kind) {
  const ListDefinition& def = DefinitionOf(kind);
  int chosenFilter = 0;
  // The list asks "该文件已经存在，要覆盖吗？" itself; the dialog does not ask first.
  std::string path = ChooseSaveFile(def.exportTitle, SaveFilter(), "", &chosenFilter, false);
  if (path.empty()) return;
  path = WithExtension(path, chosenFilter);
  try {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
      if (!AskYesNo("该文件已经存在，要覆盖吗？"_gbk, "询问"_gbk)) return;
      std::filesystem::remove(path);
    }
    ExportListToFile(db, kind, path);
    ShowMessage(def.exportDone + Utf8ToGbk(path));
  } catch (const std::exception& e) {
    ShowMessage(def.exportFailed + e.what());
  }
}

bool ImportList(QWidget*, Connection& db, ListKind kind, int* added) {
  const ListDefinition& def = DefinitionOf(kind);
  const std::string path = ChooseOpenFile(def.importTitle, OpenFilter());
  if (added) *added = 0;
  if (path.empty()) return false;
  const ImportOutcome outcome = ImportListFromFile(db, kind, path);
  if (added) *added = outcome.added;
  ShowMessage(ImportMessage(kind, outcome));
  return outcome.opened;
}
