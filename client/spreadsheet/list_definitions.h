#pragma once
// Per list: the export query, the labels the import reads and the texts of its
// dialogs and messages (GBK).
#include <string>
#include <vector>

#include "client/spreadsheet/list_transfer.h"

struct ListDefinition {
  std::string exportQuery;
  std::vector<std::string> importColumns;   // row-1 labels, in the order the rules read them
  std::string exportTitle;                  // save dialog
  std::string exportDone;                   // + file name
  std::string exportFailed;                 // + error text
  std::string importTitle;                  // open dialog
  std::string unreadable;                   // + error text
  std::string importDoneSkipped;            // + skipped names joined by ","
  std::string importDoneNone;
  std::string importFailed;                 // + error text
};

const ListDefinition& DefinitionOf(ListKind kind);

// The rows of a query with its column names (aliases) as labels.
class Connection;
struct TextTable;
TextTable QueryTable(Connection& db, const std::string& sql);
