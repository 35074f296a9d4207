// Our reader of .xls workbooks on workbooks built record by record here: every
// kind of cell the lists' import meets, shared strings across continuation
// records, the choice of sheet, and refusals with their reasons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "client/spreadsheet/byte_writer.h"
#include "client/spreadsheet/compound_file.h"
#include "client/spreadsheet/workbook_error.h"
#include "client/spreadsheet/workbook_reader.h"
#include "client/spreadsheet/workbook_writer.h"
#include "client/spreadsheet/xls_reader.h"
#include "common/core/gbk.h"

namespace {

// A workbook stream put together record by record.
class Biff {
 public:
  explicit Biff(std::uint16_t version = 0x0600) : version_(version) {}

  Biff& Rec(std::uint16_t type, const std::string& data) {
    out_.U16(type);
    out_.U16(static_cast<std::uint16_t>(data.size()));
    out_.Raw(data);
    return *this;
  }
  Biff& Bof(std::uint16_t kind) {
    ByteWriter d;
    d.U16(version_);
    d.U16(kind);
    d.Zeros(12);
    return Rec(0x0809, d.Bytes());
  }
  Biff& Eof() { return Rec(0x000A, ""); }
  // A BOUNDSHEET whose offset is patched when the sheet begins.
  Biff& Sheet(const std::string& name, std::uint8_t kind = 0) {
    ByteWriter d;
    d.U32(0);
    d.U8(0);
    d.U8(kind);
    d.U8(static_cast<std::uint8_t>(name.size()));
    if (version_ == 0x0600) d.U8(0);
    d.Raw(name);
    pending_.push_back(out_.Size() + 4);
    return Rec(0x0085, d.Bytes());
  }
  Biff& BeginSheet() {
    out_.PatchU32(pending_.at(begun_++), static_cast<std::uint32_t>(out_.Size()));
    return Bof(0x0010);
  }
  std::string Stream() const { return out_.Bytes(); }
  std::string File() const { return BuildCompoundFile(version_ == 0x0600 ? "Workbook" : "Book", out_.Bytes()); }

 private:
  std::uint16_t version_;
  ByteWriter out_;
  std::vector<std::size_t> pending_;
  std::size_t begun_ = 0;
};

std::string Cell(std::uint16_t row, std::uint16_t col, std::uint16_t xf) {
  ByteWriter d;
  d.U16(row);
  d.U16(col);
  d.U16(xf);
  return d.Bytes();
}
std::string F64(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  ByteWriter d;
  d.U32(static_cast<std::uint32_t>(bits));
  d.U32(static_cast<std::uint32_t>(bits >> 32));
  return d.Bytes();
}
std::string U16(std::uint16_t v) { ByteWriter d; d.U16(v); return d.Bytes(); }
std::string U32(std::uint32_t v) { ByteWriter d; d.U32(v); return d.Bytes(); }
// A BIFF8 string with a 16-bit count and 8-bit characters.
std::string Narrow(const std::string& ascii) { return U16(static_cast<std::uint16_t>(ascii.size())) + '\0' + ascii; }
// A BIFF8 string with a 16-bit count and 16-bit characters.
std::string Wide(const std::string& ascii) {
  std::string out = U16(static_cast<std::uint16_t>(ascii.size())) + '\x01';
  for (char c : ascii) out += std::string(1, c) + '\0';
  return out;
}
// An XF record using number format `format`.
std::string Xf(std::uint16_t format) { return U16(0) + U16(format) + std::string(16, '\0'); }

// A compound file whose workbook stream is shorter than 4096 bytes and so
// lives, as Excel stores small workbooks, in the small-stream container:
// 64-byte sectors chained by the mini FAT. `loop` makes the chain's first
// sector point back at itself.
std::string SmallCompoundFile(std::string stream, bool loop = false) {
  const std::uint32_t size = static_cast<std::uint32_t>(stream.size());
  stream.resize((stream.size() + 63) / 64 * 64, '\0');
  const std::uint32_t mini = static_cast<std::uint32_t>(stream.size() / 64);
  stream.resize((stream.size() + 511) / 512 * 512, '\0');
  const std::uint32_t sectors = static_cast<std::uint32_t>(stream.size() / 512);
  constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF;
  ByteWriter out;
  for (std::uint8_t b : {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}) out.U8(b);
  out.Zeros(16);
  out.U16(0x3E); out.U16(3); out.U16(0xFFFE); out.U16(9); out.U16(6);
  out.Zeros(6);
  out.U32(0); out.U32(1);        // directory sectors (none in version 3), FAT sectors
  out.U32(1); out.U32(0);        // directory at sector 1, transaction
  out.U32(4096); out.U32(2); out.U32(1);   // cut-off, mini FAT at sector 2, one sector of it
  out.U32(kEnd); out.U32(0);     // no DIFAT sectors
  out.U32(0);
  for (int i = 1; i < 109; ++i) out.U32(kFree);
  // Sector 0: the FAT. 1: directory. 2: mini FAT. 3 on: the small-stream container.
  for (std::uint32_t i = 0; i < 128; ++i) {
    if (i == 0) out.U32(0xFFFFFFFD);
    else if (i == 1 || i == 2) out.U32(kEnd);
    else if (i >= 3 && i < 3 + sectors) out.U32(i + 1 < 3 + sectors ? i + 1 : kEnd);
    else out.U32(kFree);
  }
  auto entry = [&](const std::string& name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
                   std::uint32_t bytes) {
    for (char c : name) out.U16(static_cast<std::uint8_t>(c));
    out.U16(0);
    out.Zeros(64 - 2 * (name.size() + 1));
    out.U16(static_cast<std::uint16_t>(name.empty() ? 0 : 2 * (name.size() + 1)));
    out.U8(type); out.U8(1);
    out.U32(kFree); out.U32(kFree); out.U32(child);
    out.Zeros(16 + 4 + 16);
    out.U32(start); out.U32(bytes); out.U32(0);
  };
  entry("Root Entry", 5, 1, 3, mini * 64);
  entry("Workbook", 2, kFree, 0, size);
  entry("", 0, kFree, 0, 0);
  entry("", 0, kFree, 0, 0);
  for (std::uint32_t i = 0; i < 128; ++i)
    out.U32(loop && i == 0 ? 0 : i + 1 < mini ? i + 1 : i + 1 == mini ? kEnd : kFree);
  out.Raw(stream);
  return std::move(out.Bytes());
}

std::map<std::pair<unsigned, unsigned>, std::string> Cells(const SheetCells& s) {
  std::map<std::pair<unsigned, unsigned>, std::string> out;
  for (const auto& c : s.cells) out[{c.row, c.column}] = s.TextOf(c);
  return out;
}

std::string Refusal(const std::string& file) {
  try {
    ReadXlsSheet(file, "Sheet1");
  } catch (const WorkbookError& e) {
    return e.what();
  }
  return "read";
}

TEST(XlsReader, EveryKindOfCellReadsAsItShows) {
  Biff b;
  b.Bof(5).Rec(0x0042, U16(1200));
  b.Rec(0x041E, U16(200) + Wide("yyyy/m/d"));   // FORMAT 200, in 16-bit characters
  for (int i = 0; i < 16; ++i) b.Rec(0x00E0, Xf(0));
  b.Rec(0x00E0, Xf(14));    // 16: built-in date
  b.Rec(0x00E0, Xf(200));   // 17: the custom format above
  b.Rec(0x00E0, Xf(2));     // 18: "0.00" stays a number
  b.Rec(0x00FC, U32(2) + U32(2) + Narrow("shared") + U16(2) + '\x01' + std::string("\x2d\x4e\x87\x65", 4));
  b.Sheet("Sheet1").Eof();
  b.BeginSheet();
  b.Rec(0x0203, Cell(0, 0, 15) + F64(13800138000));                    // NUMBER, whole
  b.Rec(0x0203, Cell(0, 1, 18) + F64(0.1));                            // NUMBER, fraction
  b.Rec(0x027E, Cell(0, 2, 15) + U32(static_cast<std::uint32_t>(10 << 2 | 2)));          // RK integer
  b.Rec(0x027E, Cell(0, 3, 15) + U32(static_cast<std::uint32_t>(1234 << 2 | 3)));        // RK integer / 100
  b.Rec(0x00BD, U16(1) + U16(0) + U16(15) + U32(7 << 2 | 2) + U16(16) + U32(39448 << 2 | 2) + U16(1));   // MULRK
  b.Rec(0x00FD, Cell(2, 0, 15) + U32(1));                              // LABELSST
  b.Rec(0x00FD, Cell(2, 1, 15) + U32(99));                             // an index past the table
  b.Rec(0x0204, Cell(2, 2, 15) + Narrow("label"));                     // LABEL
  b.Rec(0x0205, Cell(3, 0, 15) + '\x01' + '\x00');                     // BOOLERR true
  b.Rec(0x0205, Cell(3, 1, 15) + '\x07' + '\x01');                     // #DIV/0!
  b.Rec(0x0006, Cell(4, 0, 15) + F64(3) + std::string(6, '\0'));       // FORMULA, number
  b.Rec(0x0006, Cell(4, 1, 15) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) + std::string(6, '\0'));
  b.Rec(0x0207, Narrow("computed"));                                   // its text
  b.Rec(0x0006, Cell(4, 2, 15) + std::string("\x01\0\x01\0\0\0\xFF\xFF", 8) + std::string(6, '\0'));
  b.Rec(0x0203, Cell(5, 0, 17) + F64(39448.5));                        // custom date format
  b.Rec(0x0200, U32(0) + U32(2949376) + U16(0) + U16(256) + U16(0));   // DIMENSIONS that lie
  b.Eof();
  const SheetCells sheet = ReadXlsSheet(b.File(), "Sheet1");
  const auto cells = Cells(sheet);
  const std::map<std::pair<unsigned, unsigned>, std::string> expected = {
      {{0, 0}, "13800138000"}, {{0, 1}, "0.1"},        {{0, 2}, "10"},        {{0, 3}, "12.34"},
      {{1, 0}, "7"},           {{1, 1}, "2008-01-01"}, {{2, 0}, "中文"},      {{2, 1}, ""},
      {{2, 2}, "label"},       {{3, 0}, "TRUE"},       {{3, 1}, "#DIV/0!"},   {{4, 0}, "3"},
      {{4, 1}, "computed"},    {{4, 2}, "TRUE"},       {{5, 0}, "2008-01-01 12:00:00"},
  };
  EXPECT_EQ(cells, expected);
}

TEST(XlsReader, SharedStringsGoOnInContinueRecordsWithTheirOwnWidth) {
  // One string starts with 8-bit characters and goes on in 16-bit ones; the
  // next has rich-text runs and East Asian data that cross a record boundary.
  Biff b;
  b.Bof(5);
  b.Rec(0x00FC, U32(3) + U32(3) + U16(6) + '\x00' + "abc");
  b.Rec(0x003C, std::string("\x01", 1) + std::string("\x2d\x4e\x87\x65\x41\x00", 6) +
                    U16(2) + '\x0C' + U16(1) + U32(3) + "xy" + std::string(2, '\0'));
  b.Rec(0x003C, std::string(2, '\0') + "EXT" + U16(4) + '\x00' + "last");
  b.Sheet("Sheet1").Eof();
  b.BeginSheet();
  for (std::uint16_t i = 0; i < 3; ++i) b.Rec(0x00FD, Cell(i, 0, 0) + U32(i));
  b.Eof();
  const auto cells = Cells(ReadXlsSheet(b.File(), "Sheet1"));
  EXPECT_EQ(cells.at({0, 0}), "abc中文A");
  EXPECT_EQ(cells.at({1, 0}), "xy");
  EXPECT_EQ(cells.at({2, 0}), "last");
}

TEST(XlsReader, TheSheetNamedSheet1OrElseTheFirstWorksheet) {
  const struct {
    std::vector<std::pair<std::string, std::uint8_t>> sheets;   // name, kind
    const char* read;
  } cases[] = {
      {{{"Other", 0}, {"SHEET1", 0}}, "SHEET1"},
      {{{"Data", 0}, {"More", 0}}, "Data"},
      {{{"Chart1", 2}, {"Data", 0}}, "Data"},
  };
  for (const auto& c : cases) {
    Biff b;
    b.Bof(5);
    for (const auto& [name, kind] : c.sheets) b.Sheet(name, kind);
    b.Eof();
    for (const auto& [name, kind] : c.sheets) {
      b.BeginSheet();
      b.Rec(0x0204, Cell(0, 0, 0) + Narrow(name));
      b.Eof();
    }
    const SheetCells s = ReadXlsSheet(b.File(), "Sheet1");
    EXPECT_EQ(s.name, c.read);
    ASSERT_EQ(s.cells.size(), 1u);
    EXPECT_EQ(s.TextOf(s.cells[0]), c.read);
  }
}

TEST(XlsReader, Biff5TextInTheWorkbooksCodePage) {
  const std::string gbk = "关键词"_gbk;
  for (bool codePageRecord : {true, false}) {
    Biff b(0x0500);
    b.Bof(5);
    if (codePageRecord) b.Rec(0x0042, U16(936));
    // FONT: height, options, colour, weight, escapement, underline, family, character set 134.
    else b.Rec(0x0031, U16(200) + U16(0) + U16(0x7FFF) + U16(400) + U16(0) + '\0' + '\0' + '\x86' + '\0' + '\x05' + "Arial");
    b.Sheet("Sheet1").Eof();
    b.BeginSheet();
    b.Rec(0x0204, Cell(0, 0, 0) + U16(static_cast<std::uint16_t>(gbk.size())) + gbk);
    b.Eof();
    const SheetCells s = ReadXlsSheet(b.File(), "Sheet1");
    ASSERT_EQ(s.cells.size(), 1u);
    EXPECT_EQ(s.TextOf(s.cells[0]), "关键词") << codePageRecord;
  }
}

TEST(XlsReader, ASmallWorkbookInTheSmallStreamContainerIsRead) {
  Biff b;
  b.Bof(5).Sheet("Sheet1").Eof();
  b.BeginSheet();
  for (std::uint16_t r = 0; r < 20; ++r) b.Rec(0x0204, Cell(r, 0, 0) + Narrow("row" + std::to_string(r)));
  b.Eof();
  ASSERT_LT(b.Stream().size(), 4096u);
  const SheetCells sheet = ReadXlsSheet(SmallCompoundFile(b.Stream()), "Sheet1");
  ASSERT_EQ(sheet.cells.size(), 20u);
  EXPECT_EQ(sheet.TextOf(sheet.cells.back()), "row19");
  EXPECT_EQ(Refusal(SmallCompoundFile(b.Stream(), true)), DamagedFileText());
}

TEST(XlsReader, RefusalsSayWhy) {
  Biff locked;
  locked.Bof(5).Rec(0x002F, U16(1) + std::string(52, '\0')).Sheet("Sheet1").Eof();
  locked.BeginSheet().Eof();

  Biff farOffset;
  farOffset.Bof(5).Sheet("Sheet1").Eof();
  std::string stream = farOffset.Stream();
  std::memcpy(&stream[stream.find("Sheet1") - 8], "\xFF\xFF\xFF\x00", 4);

  Biff cut;
  cut.Bof(5).Sheet("Sheet1").Eof();
  cut.BeginSheet().Rec(0x0203, Cell(0, 0, 0));   // a NUMBER record without its number

  Biff chartsOnly;
  chartsOnly.Bof(5).Sheet("Chart1", 2).Eof();

  const struct {
    const char* what;
    std::string file;
    std::string message;
  } cases[] = {
      {"password", locked.File(), PasswordProtectedText()},
      {"sheet offset past the stream", BuildCompoundFile("Workbook", stream), DamagedFileText()},
      {"record cut short", cut.File(), DamagedFileText()},
      {"no worksheet", chartsOnly.File(), "该文件中没有工作表"_gbk},
      {"a compound file without a workbook", BuildCompoundFile("Other", "x"), NotASpreadsheetText()},
      {"not a compound file at all", std::string(600, 'x'), DamagedFileText()},
  };
  for (const auto& c : cases) EXPECT_EQ(Refusal(c.file), c.message) << c.what;
}

TEST(XlsReader, ManyCellsShowingOneLongStringAreNotCopiedCellByCell) {
  // A file of some 70 KB whose 5,000 cells all show one string of 60,000
  // characters: the sheet holds the string once, and the list made of it is
  // refused before it reaches hundreds of megabytes.
  Biff b;
  b.Bof(5);
  std::string big = U32(2) + U32(2) + Narrow("a") + U16(60000) + '\0' + std::string(8200, 'x');
  b.Rec(0x00FC, big);
  for (std::size_t left = 60000 - 8200; left > 0;) {
    const std::size_t n = std::min<std::size_t>(left, 8000);
    b.Rec(0x003C, '\0' + std::string(n, 'x'));
    left -= n;
  }
  b.Sheet("Sheet1").Eof();
  b.BeginSheet();
  b.Rec(0x00FD, Cell(0, 0, 0) + U32(0));
  for (std::uint16_t r = 1; r <= 5000; ++r) b.Rec(0x00FD, Cell(r, 0, 0) + U32(1));
  b.Eof();
  const std::string file = b.File();
  const SheetCells sheet = ReadXlsSheet(file, "Sheet1");
  EXPECT_EQ(sheet.cells.size(), 5001u);
  EXPECT_EQ(sheet.texts.size(), 2u);
  EXPECT_EQ(sheet.TextOf(sheet.cells.back()).size(), 60000u);
  try {
    SheetColumns(sheet, {"a"});
    ADD_FAILURE() << "a list of 300 MB was made";
  } catch (const WorkbookError& e) {
    EXPECT_EQ(e.what(), "文件中的文字过多，不能作为列表导入"_gbk);
  }
}

TEST(XlsReader, EveryCutOrFlippedByteIsReadOrRefusedNeverMisread) {
  TextTable table{{"关键词"_gbk, "分类栏目"_gbk}, {}};
  for (int i = 0; i < 40; ++i) table.rows.push_back({"词"_gbk + std::to_string(i), std::string(300, 'a' + i % 26)});
  const std::string good = BuildWorkbook(table);
  for (std::size_t cut = 0; cut < good.size(); cut += 97) {
    const std::string r = Refusal(good.substr(0, cut));
    EXPECT_TRUE(r == "read" || r == DamagedFileText() || r == NotASpreadsheetText()) << cut;
  }
  for (std::size_t at = 0; at < good.size(); at += 13) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0xA5);
    Refusal(bad);   // must neither crash nor hang; ASan and UBSan builds check the reads
  }
}

}  // namespace
