// The lists in .xlsx and .csv files beside .xls: reading what other programs
// write (numbers, dates, inline strings, GBK text) and writing the type the
// dialog asks for.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/app/prompts.h"
#include "client/spreadsheet/compound_file_reader.h"
#include "client/spreadsheet/csv_reader.h"
#include "client/spreadsheet/list_definitions.h"
#include "client/spreadsheet/list_transfer.h"
#include "client/spreadsheet/text_decoding.h"
#include "client/spreadsheet/workbook_reader.h"
#include "client/spreadsheet/xlsx_reader.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "tests/support/temp_program_folder.h"

namespace {

namespace fs = std::filesystem;

// An .xlsx file put together part by part, as another program might write it.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& parts) {
  // ASSERT_* in this void helper returns only from the helper, so a failed write does not stop the
  // calling test by itself.
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, content] : parts) {
    // The source points at the caller's bytes without copying them (last argument 0), and libzip
    // reads sources when zip_close writes the archive, so `parts` must outlive that call, which it
    // does here.
    zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
    ASSERT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

// Package relationships naming xl/workbook.xml as the main document; this is how a reader finds
// the workbook part.
const char* kRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";

// A workbook whose one sheet is `sheetName` with the given sheetData rows.
std::vector<std::pair<std::string, std::string>> Xlsx(const std::string& sheetName, const std::string& rows) {
  // The workbook relationships give the sheet an absolute target but give styles and shared
  // strings relative ones, so the reader must resolve both forms. Style index 1 uses built-in
  // format 14 and index 2 uses the custom date code 176. Shared string 2 is split over two
  // rich-text runs with a phonetic run beside them. Tests rely on this part order: parts[4] is the
  // shared strings.
  return {
      {"_rels/.rels", kRels},
      {"xl/workbook.xml",
       R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
       R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name=")" +
           sheetName + R"(" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels",
       R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
       R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet1.xml"/>)"
       R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
       R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
       R"(</Relationships>)"},
      {"xl/styles.xml",
       R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
       R"(<numFmts count="1"><numFmt numFmtId="176" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/></numFmts>)"
       R"(<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="176"/></cellXfs></styleSheet>)"},
      {"xl/sharedStrings.xml",
       R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
       R"(<si><t>分类栏目</t></si><si><t>关键词</t></si><si><r><t>财</t></r><r><t>经</t></r><rPh><t>ざい</t></rPh></si></sst>)"},
      {"xl/worksheets/sheet1.xml",
       R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
           rows + "</sheetData></worksheet>"},
  };
}

class FormatsTest : public ::testing::Test {
 protected:
  // Only the three tables these tests import into are emptied, so counts and order by id reflect
  // only rows a test adds.
  void SetUp() override {
    db_ = std::make_unique<Connection>(folder_.DbPath());
    for (const char* t : {"keystrings", "clstab", "weblink"}) db_->Execute(std::string("delete from ") + t);
  }
  // Clearing the responder keeps a lambda that captured a finished test's locals from answering
  // later prompts.
  void TearDown() override { SetPromptResponder({}); }
  std::string File(const std::string& name) const { return folder_.Path() + name; }
  // Each keyword is converted from GBK and followed by "|", so two rows give "a|b|" and no rows
  // give an empty string.
  std::string Keywords() {
    std::string out;
    for (Recordset rs = db_->Open("select keyword from keystrings order by id"); !rs.Eof(); rs.Next())
      out += GbkToUtf8(rs.FieldAt(0).AsString()) + "|";
    return out;
  }

  TempProgramFolder folder_;
  std::unique_ptr<Connection> db_;
};

// Row 1 is absent, so the labels must be found in the first row that has cells. Five keyword cells
// follow in column B, with shared string 2 and the inline "财经" in the category column.
TEST_F(FormatsTest, NumberAndDateCellsImportAsThePersonSawThem) {
  // A phone number typed as a keyword, a whole number, a fraction and dates in
  // two formats; the labels in row 2 (row 1 left empty), inline strings too.
  const std::string path = File("keywords.xlsx");
  WriteZip(path, Xlsx("关键词列表",
                      R"(<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" t="s"><v>1</v></c>)"
                      R"(<c r="C2" t="inlineStr"><is><t>采集来源</t></is></c><c r="D2" t="inlineStr"><is><t>启用状态</t></is></c></row>)"
                      R"(<row r="3"><c r="A3" t="s"><v>2</v></c><c r="B3"><v>13800138000</v></c></row>)"
                      R"(<row r="4"><c r="A4" t="inlineStr"><is><t>财经</t></is></c><c r="B4"><v>2000000000</v></c></row>)"
                      R"(<row r="5"><c r="A5" t="s"><v>2</v></c><c r="B5"><v>0.1</v></c></row>)"
                      R"(<row r="6"><c r="A6" t="s"><v>2</v></c><c r="B6" s="1"><v>39448</v></c></row>)"
                      R"(<row r="7"><c r="A7" t="s"><v>2</v></c><c r="B7" s="2"><v>39448.25</v></c></row>)"));
  const ImportOutcome outcome = ImportListFromFile(*db_, ListKind::Keywords, path);
  EXPECT_TRUE(outcome.opened) << GbkToUtf8(outcome.error);
  EXPECT_EQ(outcome.added, 5);
  // 13800138000 and 2000000000 keep all their digits. B6 has style 1 (format 14) and shows the
  // date only. B7 has style 2 (the custom date code), and its 0.25 of a day adds 06:00:00 although
  // the code has no time fields.
  EXPECT_EQ(Keywords(), "13800138000|2000000000|0.1|2008-01-01|2008-01-01 06:00:00|");
}

// The same table is written in three encodings: with a byte-order mark, without one (so the reader
// must judge by the bytes), and as GBK. Cells come back as GBK whatever the file held, as the _gbk
// expectations show.
TEST_F(FormatsTest, CsvFilesReadInUtf8AndInGbk) {
  // The third row's quoted fields keep the comma inside the name and turn each doubled quote into
  // one.
  const std::string utf8 = "网站名,网址\r\n新浪,http://www.sina.com.cn\r\n\"人民网, 首页\",\"http://people.cn/?a=\"\"1\"\"\"\r\n";
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8},
      {"UTF-8 without one", utf8},
      {"GBK", Utf8ToGbk(utf8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = File("links.csv");
    { std::ofstream(path, std::ios::binary) << c.bytes; }
    // Columns are found by their GBK labels in the first row; the two rows after it are the data.
    const TextTable t = ReadWorksheetColumns(path, "Sheet1", {"网站名"_gbk, "网址"_gbk});
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0][0], "新浪"_gbk);
    EXPECT_EQ(t.rows[1][0], "人民网, 首页"_gbk);
    EXPECT_EQ(t.rows[1][1], "http://people.cn/?a=\"1\"");
  }
}

TEST(CsvReading, BytesThatAreNoUtf8AfterAByteOrderMarkBecomeQuestionMarks) {
  // Cells are UTF-8 whatever the file holds: a file that says it is UTF-8 and is not
  // has its bad bytes replaced, as a workbook that names UTF-8 as its code page does.
  const struct {
    std::string file;
    std::vector<std::string> cells;
  } cases[] = {
      {"\xEF\xBB\xBF\xFF", {"?"}},
      {"\xEF\xBB\xBF" "a\xC3,\xE6\x96\xB0\xE9\x97", {"a?", "\xE6\x96\xB0??"}},
      {"\xEF\xBB\xBF\"\xED\xA0\x80\",\xC0\xAF\r\nok", {"???", "??", "ok"}},
      {"\xEF\xBB\xBF\xE6\x96\xB0\xE9\x97\xBB,\xF0\x9F\x98\x80", {"\xE6\x96\xB0\xE9\x97\xBB", "\xF0\x9F\x98\x80"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // ReadCsvSheet takes the file's bytes, not a path, and the cells of all rows come out in one
    // list, so the "ok" after \r\n is the third case's third cell. The expected values show one
    // "?" for each byte outside a valid sequence, while valid sequences around it, four-byte ones
    // too, are kept as they were.
    const SheetCells sheet = ReadCsvSheet(c.file);
    std::vector<std::string> cells;
    for (const SheetCell& cell : sheet.cells) {
      cells.push_back(sheet.TextOf(cell));
      EXPECT_TRUE(IsValidUtf8(cells.back()));
    }
    EXPECT_EQ(cells, c.cells);
    // With the mark stripped, the code-page converter given 65001 must agree with CheckedUtf8, so
    // a CSV and a workbook naming that code page replace bad bytes the same way.
    EXPECT_EQ(CodePageToUtf8(c.file.substr(3), 65001), CheckedUtf8(c.file.substr(3)));
  }
}

// A typed name keeps its own extension when that is one of the three types; otherwise the chosen
// filter's extension is added, so "f.2026" gets ".csv".
TEST_F(FormatsTest, TheFileTypeChosenInTheDialogIsWhatIsWritten) {
  db_->Execute("insert into weblink(webname,website) values('新浪','http://www.sina.com.cn')"_gbk);
  const struct {
    const char* typed;     // the name typed in the save dialog
    int filter;            // the file type chosen there
    const char* written;   // the file that appears
  } cases[] = {
      {"a", 0, "a.xls"},
      {"b", 1, "b.xlsx"},
      {"c", 2, "c.csv"},
      {"d.xlsx", 0, "d.xlsx"},   // a name's own extension wins
      {"e.csv", 1, "e.csv"},
      {"f.2026", 2, "f.2026.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string filter;
    // The responder answers only the save prompt and records its filter string; other prompts,
    // such as the one reporting the export, get a default reply.
    SetPromptResponder([&](const PromptRequest& r) {
      PromptReply reply;
      if (r.kind == PromptKind::SaveFile) {
        filter = r.filter;
        reply.value = File(c.typed);
        reply.filterIndex = c.filter;
      }
      return reply;
    });
    ExportList(nullptr, *db_, ListKind::Links);
    EXPECT_EQ(filter, "EXCEL文件|*.xls|EXCEL 2007文件|*.xlsx|CSV文件(逗号分隔)|*.csv"_gbk);
    ASSERT_TRUE(fs::exists(File(c.written)));
    std::ifstream in(File(c.written), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = c.written;
    // Each file is checked by its contents: a compound-file header for .xls, a zip header for
    // .xlsx, and a UTF-8 byte-order mark at the start of .csv (rfind at 0 tests a prefix).
    if (name.ends_with(".xls")) EXPECT_TRUE(IsCompoundFile(bytes));
    if (name.ends_with(".xlsx")) EXPECT_TRUE(IsZipFile(bytes));
    if (name.ends_with(".csv")) EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u);
    // Reading back finds the one seeded link, so each written type can also be read by the app.
    EXPECT_EQ(ReadWorksheetColumns(File(c.written), "Sheet1", {"网址"_gbk}).rows.size(), 1u);
  }
}

// A truncated archive and a shared-strings part declaring nested entities must read as damaged. A
// valid zip with no workbook in it must read as not a spreadsheet.
TEST_F(FormatsTest, DamagedOrForeignXlsxFilesAreRefused) {
  const std::string notZip = File("cut.xlsx");
  WriteZip(notZip, Xlsx("Sheet1", R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"));
  {
    // The archive cut in half.
    std::string bytes;
    {
      std::ifstream in(notZip, std::ios::binary);
      bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Keeping only the first half drops the zip's central directory, which is written at the end
    // of the archive.
    std::ofstream(notZip, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
  }
  const std::string bomb = File("entities.xlsx");
  auto parts = Xlsx("Sheet1", "");
  // Only the shared-strings part is replaced, so the rest of the workbook stays whole and the
  // entity declarations alone decide the result; &b; expands to fifty characters.
  parts[4].second = R"(<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;">]><sst><si><t>&b;</t></si></sst>)";
  WriteZip(bomb, parts);
  const std::string otherZip = File("other.xlsx");
  WriteZip(otherZip, {{"readme.txt", "not a workbook"}});
  const struct {
    std::string path, reason;
  } cases[] = {{notZip, DamagedFileText()}, {bomb, DamagedFileText()}, {otherZip, NotASpreadsheetText()}};
  for (const auto& c : cases) {
    try {
      ReadSheetFile(c.path, "Sheet1");
      // Reaching this line means the file was read; an exception of another type would leave the
      // loop and fail the test.
      ADD_FAILURE() << c.path << " was read";
    } catch (const WorkbookError& e) {
      EXPECT_EQ(e.what(), c.reason) << c.path;
    }
  }
}

// Names and titles collected from the web may begin like a formula. They are written
// as text cells (a quote in front in CSV, string cells in the workbooks) and every
// file type gives them back as they were.
TEST_F(FormatsTest, TextsThatLookLikeFormulasStayTextAndComeBackAsTheyWere) {
  // Names begin with =, +, - or @, or already with one or two apostrophes, plus two that must stay
  // untouched.
  const std::vector<std::string> names = {
      "=HYPERLINK(\"http://e.example/\",\"点我\")"_gbk, "+8610", "-5度"_gbk, "@所有人"_gbk,
      "'=1+1", "''-x", "普通网站"_gbk, "a=b"};
  // Each name gets its own website, so none is skipped on import as an already known link.
  for (std::size_t i = 0; i < names.size(); ++i)
    db_->Execute("insert into weblink(webname,website) values(" + Q(names[i]) + ",'http://n" + std::to_string(i) +
                 ".example/')");
  const auto Names = [&] {
    std::vector<std::string> out;
    for (Recordset rs = db_->Open("select webname from weblink order by id"); !rs.Eof(); rs.Next())
      out.push_back(rs.FieldAt(0).AsString());
    return out;
  };
  // The database must hold the names unchanged before any file is involved.
  ASSERT_EQ(Names(), names);
  for (const std::string type : {".xls", ".xlsx", ".csv"}) {
    SCOPED_TRACE(type);
    const std::string path = File("links" + type);
    ExportListToFile(*db_, ListKind::Links, path);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (type == ".csv") {
      // In CSV each name that begins with =, +, -, @ or an apostrophe gains one more apostrophe in
      // front. A cell holding quotes is also quoted, with its quotes doubled. Plain names and
      // "a=b" are written as they are. Each pattern starts at \r\n so it matches a row's first
      // cell.
      for (const char* line : {"\r\n\"'=HYPERLINK(\"\"http://e.example/\"\",\"\"点我\"\")\",", "\r\n'+8610,",
                               "\r\n'-5度,", "\r\n'@所有人,", "\r\n''=1+1,", "\r\n'''-x,", "\r\n普通网站,", "\r\na=b,"})
        EXPECT_NE(bytes.find(line), std::string::npos) << line;
    }
    if (type == ".xlsx") {
      // every cell a string, none a formula
      int error = 0;
      zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &error);
      ASSERT_NE(z, nullptr);
      zip_file_t* f = zip_fopen(z, "xl/worksheets/sheet1.xml", 0);
      ASSERT_NE(f, nullptr);
      std::string xml;
      char buffer[4096];
      // zip_fread returns the count read, 0 at the end and -1 on error; the loop stops at either.
      for (zip_int64_t n; (n = zip_fread(f, buffer, sizeof buffer)) > 0;) xml.append(buffer, static_cast<std::size_t>(n));
      zip_fclose(f);
      zip_close(z);
      // No "<f" means no formula element, and t="s" shows the names were written as shared
      // strings.
      EXPECT_EQ(xml.find("<f"), std::string::npos);
      EXPECT_NE(xml.find("t=\"s\""), std::string::npos);
    }
    db_->Execute("delete from weblink");
    // The table was emptied first, so all eight rows must count as added, and any apostrophe the
    // CSV writer put in front must be gone again.
    const ImportOutcome back = ImportListFromFile(*db_, ListKind::Links, path);
    EXPECT_EQ(back.added, static_cast<int>(names.size())) << GbkToUtf8(back.error);
    EXPECT_EQ(Names(), names);
  }
}

}  // namespace
