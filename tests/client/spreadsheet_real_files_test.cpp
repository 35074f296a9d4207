// Workbooks written by others (public test suites of spreadsheet readers), read
// in place beside the source folder: the right cells from each valid one, a
// clear refusal for each invalid one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "client/spreadsheet/workbook_reader.h"
#include "common/core/gbk.h"
#include "tests/support/real_fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::string kReal = RealFixturesDir();

struct Expected {
  unsigned row, column;
  const char* text;   // UTF-8
};

TEST(RealWorkbooks, EachValidFileReadsWithTheRightCells) {
  if (!fs::exists(kReal)) GTEST_SKIP() << "the real files are not beside the source folder: " << kReal;
  const struct {
    const char* file;
    const char* sheet;   // the sheet read: Sheet1, or the first when there is none
    std::vector<Expected> cells;
  } cases[] = {
      {"xls/x01-poi-61287-zh-balance-sheet.xls", "第一页",
       {{0, 0, "资产负债表"}, {4, 3, "编制日期：2017-06-30"}, {7, 0, "  货币资金"}, {7, 1, "1"},
        {7, 2, "6190718.68"}, {7, 3, "5241690.5"}}},
      // Formula cells come back with their last computed value.
      {"xls/x02-poi-44235-zh-formulas.xls", "Sheet1",
       {{69, 0, "2"}, {69, 1, "中期转贷款利息收入"}, {70, 0, "3"}, {200, 4, "3"}}},
      {"xls/x03-poi-12843-2-zhtw-4sheets.xls", "questions", {{0, 0, "QUESTIONID"}, {1, 1, "以下哪一項說法是對的？"}}},
      // Eleven-digit numbers with every digit, date cells as dates.
      {"xls/x04-poi-43251-bigints-dates.xls", "Report 1",
       {{0, 6, "A Date"}, {1, 0, "11111111111"}, {1, 1, "Smith,Joe J"}, {1, 2, "1111111111"}, {1, 6, "2008-01-01"}}},
      // BIFF5 without a CODEPAGE record: the fonts' character set says Cyrillic.
      {"xls/x05-edr-issue411-biff5-nocodepage.xls", "Sheet1", {{1, 1, "Универсальный передаточный\nдокумент"}}},
      // BIFF5 from a Mac, 1904 date system; numbers with 15 digits, as the sheet shows them.
      {"xls/x06-edr-as3xls-biff5-1904.xls", "Sheet1",
       {{0, 0, "1"}, {0, 1, "Hi"}, {0, 2, "10.22"}, {0, 3, "14.7543176023568"}, {0, 4, "21.0410757253369"},
        {1, 2, "2007-02-22"}, {2, 2, "2002-01-19"}, {3, 2, "Saturday"}, {9, 2, "1385729.234"}}},
      {"calc-written.xls", "test.csv", {{0, 0, "column a"}, {1, 0, "2"}}},
      {"excel-unicode-sheet1.xls", "Sheet1", {{0, 0, "col1"}, {0, 5, "col6"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const SheetCells sheet = ReadSheetFile(kReal + c.file, "Sheet1");
    EXPECT_EQ(sheet.name, c.sheet);
    std::map<std::pair<unsigned, unsigned>, std::string> cells;
    for (const auto& cell : sheet.cells) cells[{cell.row, cell.column}] = sheet.TextOf(cell);
    for (const auto& e : c.cells) EXPECT_EQ((cells[{e.row, e.column}]), e.text) << e.row << "," << e.column;
  }
}

TEST(RealWorkbooks, EachInvalidFileIsRefusedWithItsReason) {
  if (!fs::exists(kReal)) GTEST_SKIP() << "the real files are not beside the source folder: " << kReal;
  const struct {
    const char* file;
    std::string message;
  } cases[] = {
      {"xls/x07-poi-35897-type4-cryptoapi-pwd.xls", PasswordProtectedText()},
      {"xls/x08-xlrd-corrupted-error.xls", DamagedFileText()},
      {"article-gbk-sina.html", NotASpreadsheetText()},
  };
  for (const auto& c : cases) {
    try {
      ReadSheetFile(kReal + c.file, "Sheet1");
      ADD_FAILURE() << c.file << " was read";
    } catch (const WorkbookError& e) {
      EXPECT_EQ(e.what(), c.message) << c.file << ": " << GbkToUtf8(e.what());
    }
  }
}

}  // namespace
