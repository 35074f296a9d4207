// The export and import commands as the buttons and menus run them: file
// dialogs, the overwrite question and the messages.
#include <QWidget>
#include <exception>
#include <filesystem>

#include "client/app/prompts.h"
#include "client/spreadsheet/list_definitions.h"
#include "client/spreadsheet/list_transfer.h"
#include "common/core/gbk.h"

namespace {

const std::string& Filter() {
  static const std::string filter = "EXCEL文件|*.XLS"_gbk;
  return filter;
}

// The dialogs' default extension: a name without one gets ".XLS".
std::string WithExtension(const std::string& path) {
  return std::filesystem::path(path).has_extension() ? path : path + ".XLS";
}

}  // namespace

void ExportList(QWidget*, Connection& db, ListKind kind) {
  const ListDefinition& def = DefinitionOf(kind);
  std::string path = ChooseSaveFile(def.exportTitle, Filter());
  if (path.empty()) return;
  path = WithExtension(path);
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
  const std::string path = ChooseOpenFile(def.importTitle, Filter());
  if (added) *added = 0;
  if (path.empty()) return false;
  const ImportOutcome outcome = ImportListFromFile(db, kind, path);
  if (added) *added = outcome.added;
  ShowMessage(ImportMessage(kind, outcome));
  return outcome.opened;
}
