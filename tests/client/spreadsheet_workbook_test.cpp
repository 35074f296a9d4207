// Our BIFF8 writer read back by our reader, and real workbooks written by others.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

#include "client/spreadsheet/workbook_reader.h"
#include "client/spreadsheet/workbook_writer.h"
#include "common/core/gbk.h"
#include "tests/support/real_fixtures.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own scratch folder under the system temp directory. SetUp makes the folder,
// TearDown removes it with everything in it, and File joins a name onto it.
class WorkbookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes that run at the same time from
    // writing into each other's folder.
    folder_ = fs::temp_directory_path() / ("sheets-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string File(const std::string& name) const { return (folder_ / name).string(); }

  fs::path folder_;
};

const std::string kReal = RealFixturesDir();

TEST_F(WorkbookTest, CellsComeBackUnchangedWhateverTheirText) {
  struct Case {
    const char* what;
    std::string text;
  };
  // Each case becomes one row: its "what" text in the first column and the text under test in the
  // second.
  const Case cases[] = {
      {"Chinese", "新闻定制，关键词“测试”"_gbk},
      {"ASCII with quotes", "it's \"quoted\" & <tagged>"},
      {"address", "http://news.example.com/a/b.html?x=1&y=2"},
      {"mixed", "Vesko新闻浏览器---2026"_gbk},
      {"empty", ""},
      // Longer than one record of the string table: it goes on in a CONTINUE record.
      {"long text crossing a record boundary", std::string(5000, 'x') + "尾"_gbk},
  };
  TextTable table;
  table.labels = {"what"_gbk, "文本"_gbk};
  for (const Case& c : cases) table.rows.push_back({c.what, c.text});
  const std::string path = File("cells.xls");
  WriteWorkbook(path, table);

  // The columns are asked for in the opposite order to the labels, so each row comes back as
  // {text, what}. This shows that columns are picked by their label, not by their position.
  const TextTable back = ReadWorksheetColumns(path, "Sheet1", {"文本"_gbk, "what"});
  // The empty row still has its "what" cell, so it is kept.
  ASSERT_EQ(back.rows.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    // The check uses == instead of EXPECT_EQ so that a failure prints at most 80 bytes of the
    // 5000-character case.
    EXPECT_TRUE(back.rows[i][0] == cases[i].text) << GbkToUtf8(back.rows[i][0]).substr(0, 80);
    EXPECT_EQ(back.rows[i][1], cases[i].what);
  }
}

TEST_F(WorkbookTest, TextThatIsNoValidGbkIsRepairedBeforeItIsWritten) {
  struct Case {
    const char* what;
    std::string text, expected;
  };
  // Bad bytes come back as "?". In the last case, 0xFF becomes "?", "x" stays, and the pair AA A1
  // becomes a single "?". "标题" is four GBK bytes, so cutting it to three leaves "标" and a lone
  // lead byte.
  const Case cases[] = {
      {"one unpaired lead byte", "\xB0", "?"},
      {"a NUL inside", std::string("ab\0cd", 5), "ab?cd"},
      {"a title cut inside its last character", "标题"_gbk.substr(0, 3), "标?"_gbk},
      {"0xFF and a pair without a character", "\xFFx\xAA\xA1", "?x?"},
  };
  TextTable table;
  table.labels = {"what", "text"};
  for (const Case& c : cases) table.rows.push_back({c.what, c.text});
  const std::string path = File("repaired.xls");
  WriteWorkbook(path, table);
  const TextTable back = ReadWorksheetColumns(path, "Sheet1", {"text", "what"});
  ASSERT_EQ(back.rows.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(back.rows[i][0], cases[i].expected);
  }
}

TEST_F(WorkbookTest, ColumnsAreFoundByTheirLabelsAndMissingOnesRefused) {
  // The second label has spaces around it, yet a lookup for the label without them still finds
  // that column.
  TextTable table{{"网址"_gbk, " 网站名 "_gbk}, {{"http://a.cn", "甲"_gbk}}};
  const std::string path = File("labels.xls");
  WriteWorkbook(path, table);
  const TextTable back = ReadWorksheetColumns(path, "sheet1", {"网站名"_gbk, "网址"_gbk});
  ASSERT_EQ(back.rows.size(), 1u);
  EXPECT_EQ(back.rows[0][0], "甲"_gbk);
  EXPECT_EQ(back.rows[0][1], "http://a.cn");
  // Asking for a label that no column has makes the read throw WorkbookError.
  EXPECT_THROW(ReadWorksheetColumns(path, "Sheet1", {"关键词"_gbk}), WorkbookError);
  // No sheet of that name: the first sheet is read.
  EXPECT_EQ(ReadWorksheetColumns(path, "Sheet9", {"网址"_gbk}).rows,
            (std::vector<std::vector<std::string>>{{"http://a.cn"}}));
}

TEST_F(WorkbookTest, RowsBeyondTheSheetLimitGoOnToFurtherSheets) {
  // Unique, longer texts also make the file big enough to need the compound
  // file's extra FAT index sectors (beyond 109 FAT sectors, about 7 MB).
  TextTable table;
  table.labels = {"序号"_gbk, "内容"_gbk};
  // There are more rows than one sheet can hold. Each sheet's first row holds the labels, so a
  // sheet holds kMaxSheetRows - 1 data rows and the remainder goes on the second sheet.
  const int total = 70000;
  for (int i = 0; i < total; ++i)
    table.rows.push_back({std::to_string(i), "第"_gbk + std::to_string(i) + "行的内容文字，足够长的一段文字，再长一些的内容文字"_gbk});
  const std::string path = File("big.xls");
  WriteWorkbook(path, table);
  // This confirms the file really grew past the size that needs the extra FAT index sectors.
  EXPECT_GT(fs::file_size(path), 7u * 1024 * 1024);

  const TextTable first = ReadWorksheetColumns(path, "Sheet1", {"序号"_gbk, "内容"_gbk});
  ASSERT_EQ(first.rows.size(), static_cast<std::size_t>(kMaxSheetRows - 1));
  EXPECT_EQ(first.rows.front()[0], "0");
  // Sheet1 ends with the row at zero-based index kMaxSheetRows - 2 of the table.
  EXPECT_EQ(first.rows.back()[1], table.rows[kMaxSheetRows - 2][1]);
  const TextTable second = ReadWorksheetColumns(path, "Sheet2", {"序号"_gbk});
  // With total = 70000, Sheet2 holds 70000 - (kMaxSheetRows - 1) rows, and its last row is
  // numbered 69999.
  ASSERT_EQ(second.rows.size(), static_cast<std::size_t>(total - (kMaxSheetRows - 1)));
  EXPECT_EQ(second.rows.back()[0], std::to_string(total - 1));
}

TEST_F(WorkbookTest, AnEmptyListStillMakesAReadableSheet) {
  const std::string path = File("empty.xls");
  // The table has labels but no rows. It must still give a sheet whose labels can be found, and it
  // must return no rows.
  WriteWorkbook(path, TextTable{{"过滤词"_gbk, "启用状态"_gbk}, {}});
  EXPECT_TRUE(ReadWorksheetColumns(path, "Sheet1", {"过滤词"_gbk, "启用状态"_gbk}).rows.empty());
}

TEST_F(WorkbookTest, WorkbooksSavedByExcelAndCalcAreRead) {
  // Not a workbook at all.
  const std::string text = File("not.xls");
  { std::ofstream(text) << "plain text"; }
  EXPECT_THROW(ReadWorksheetColumns(text, "Sheet1", {"col1"}), WorkbookError);
  // The skip comes after the plain-text check, so that check runs even without the real files.
  if (!fs::exists(kReal)) GTEST_SKIP() << "the real files are not beside the source folder: " << kReal;
  const TextTable excel = ReadWorksheetColumns(kReal + "excel-unicode-sheet1.xls", "Sheet1", {"col1", "col2"});
  EXPECT_FALSE(excel.rows.empty());
  // Calc's workbook has no sheet named Sheet1: its first sheet is read.
  const TextTable calc = ReadWorksheetColumns(kReal + "calc-written.xls", "Sheet1", {"column a"});
  ASSERT_FALSE(calc.rows.empty());
  EXPECT_EQ(calc.rows[0][0], "2");
}

}  // namespace
