/*
 * Supplies the GBK texts, built from literals with the _gbk suffix, that the readers put into a
 * WorkbookError.
 */
#include "client/spreadsheet/workbook_error.h"

#include "common/core/gbk.h"

std::string DamagedFileText() { return "文件已损坏，无法读取"_gbk; }
std::string PasswordProtectedText() { return "文件设置了打开密码，请先在表格软件中取消密码再导入"_gbk; }
std::string NotASpreadsheetText() { return "不是Excel(.xls/.xlsx)或CSV文件"_gbk; }
