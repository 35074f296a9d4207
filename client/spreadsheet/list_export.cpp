// Export of the lists: the list's query, its aliases as the labels of row 1,
// written as the file's name asks (.xls, .xlsx or .csv).
#include "client/spreadsheet/list_definitions.h"
#include "client/spreadsheet/list_transfer.h"
#include "client/spreadsheet/sheet_file_writer.h"
#include "common/store/connection.h"

TextTable QueryTable(Connection& db, const std::string& sql) {
  Recordset rs = db.Open(sql);
  TextTable table;
  for (int i = 0; i < rs.FieldCount(); ++i) table.labels.push_back(rs.FieldName(i));
  for (; !rs.Eof(); rs.Next()) {
    std::vector<std::string> row;
    row.reserve(table.labels.size());
    for (int i = 0; i < rs.FieldCount(); ++i) row.push_back(rs.FieldAt(i).AsString());
    table.rows.push_back(std::move(row));
  }
  return table;
}

void ExportListToFile(Connection& db, ListKind kind, const std::string& path) {
  WriteSheetFile(path, QueryTable(db, DefinitionOf(kind).exportQuery));
}
