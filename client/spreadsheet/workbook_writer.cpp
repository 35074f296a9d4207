#include "client/spreadsheet/workbook_writer.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "client/spreadsheet/byte_writer.h"
#include "client/spreadsheet/column_widths.h"
#include "client/spreadsheet/compound_file.h"
#include "common/core/gbk.h"

namespace {

// Record types.
constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kCodepage = 0x0042, kWindow1 = 0x003D,
                        kFont = 0x0031, kXf = 0x00E0, kStyle = 0x0293, kBoundSheet = 0x0085,
                        kSst = 0x00FC, kContinue = 0x003C, kDimensions = 0x0200,
                        kColInfo = 0x007D, kWindow2 = 0x023E, kLabelSst = 0x00FD,
                        kBlank = 0x0201;
constexpr std::size_t kMaxRecordData = 8224;

constexpr std::uint16_t kFontHeight = 13 * 20;   // twips
constexpr std::uint16_t kBoldFontIndex = 5;      // font index 4 does not exist in BIFF
constexpr std::uint16_t kCellXf = 16;            // bordered cell
constexpr std::uint16_t kLabelXf = 17;           // bordered cell, bold

using Utf16 = std::u16string;

// Repaired first: a byte that is no character becomes '?' instead of vanishing (a cell
// of one such byte would be left empty), and a NUL becomes '?' instead of ending the text.
Utf16 ToUtf16(const std::string& gbk) {
  const QString s = QString::fromUtf8(GbkToUtf8(RepairGbk(gbk)));
  return Utf16(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}

void Record(ByteWriter& w, std::uint16_t type, const std::string& data) {
  w.U16(type);
  w.U16(static_cast<std::uint16_t>(data.size()));
  w.Raw(data);
}

void Bof(ByteWriter& w, std::uint16_t kind) {
  ByteWriter d;
  d.U16(0x0600);  // BIFF8
  d.U16(kind);    // 5 workbook globals, 0x10 worksheet
  d.U16(0x0DBB);
  d.U16(0x07CC);
  d.U32(0);
  d.U32(6);
  Record(w, kBof, d.Bytes());
}

void Font(ByteWriter& w, bool bold) {
  ByteWriter d;
  d.U16(kFontHeight);
  d.U16(0);                  // no italic, strike-out
  d.U16(0x7FFF);             // automatic colour
  d.U16(bold ? 700 : 400);
  d.U16(0);                  // no super/subscript
  d.U8(0);                   // no underline
  d.U8(0);                   // family
  d.U8(0);                   // character set
  d.U8(0);
  const std::string name = "Arial";
  d.U8(static_cast<std::uint8_t>(name.size()));
  d.U8(0);                   // 8-bit characters
  d.Raw(name);
  Record(w, kFont, d.Bytes());
}

// An XF record. `style` true for the style records, else a cell record
// under the Normal style; `bordered` draws medium black lines on all sides.
void Xf(ByteWriter& w, std::uint16_t font, bool style, bool bordered) {
  ByteWriter d;
  d.U16(font);
  d.U16(0);                                    // General number format
  d.U16(style ? 0xFFF5 : 0x0001);              // locked; style records have no parent
  // Bottom alignment for the styles; the written cells are also centred
  // vertically (the one further attribute of the written range).
  d.U8(bordered ? 0x10 : 0x20);
  d.U8(0);                                     // no rotation
  d.U8(0);                                     // no indent
  std::uint8_t used = 0;
  if (bordered) used = 0x10 | 0x20 | (font == kBoldFontIndex ? 0x08 : 0);
  d.U8(static_cast<std::uint8_t>(used << 0));
  constexpr std::uint32_t kMedium = 2, kBlack = 8;
  if (bordered) {
    d.U32(kMedium | kMedium << 4 | kMedium << 8 | kMedium << 12 | kBlack << 16 | kBlack << 23);
    d.U32(kBlack | kBlack << 7);
  } else {
    d.U32(0);
    d.U32(0);
  }
  d.U16(64 | 65 << 7);                         // system colours for the pattern
  Record(w, kXf, d.Bytes());
}

// The shared string table, with CONTINUE records where it outgrows one record.
// Strings are written with 16-bit characters; a string's header never splits,
// and a continuation of its characters starts with the option byte again.
void SharedStrings(ByteWriter& w, const std::vector<Utf16>& strings, std::uint32_t total) {
  ByteWriter cur;
  bool first = true;
  auto flush = [&] {
    Record(w, first ? kSst : kContinue, cur.Bytes());
    first = false;
    cur = ByteWriter();
  };
  cur.U32(total);
  cur.U32(static_cast<std::uint32_t>(strings.size()));
  for (const Utf16& s : strings) {
    if (cur.Size() + 3 + (s.empty() ? 0 : 2) > kMaxRecordData) flush();
    cur.U16(static_cast<std::uint16_t>(s.size()));
    cur.U8(1);
    std::size_t at = 0;
    while (at < s.size()) {
      const std::size_t room = (kMaxRecordData - cur.Size()) / 2;
      const std::size_t n = std::min(room, s.size() - at);
      for (std::size_t i = 0; i < n; ++i) cur.U16(s[at + i]);
      at += n;
      if (at < s.size()) {
        flush();
        cur.U8(1);
      }
    }
  }
  flush();
}

struct SheetPart {
  std::string name;
  std::size_t firstRow;   // index into the table's rows
  std::size_t rowCount;
};

}  // namespace

std::string BuildWorkbook(const TextTable& table, const std::string& sheetName) {
  const std::size_t columns = table.labels.size();
  if (columns == 0 || columns > 256) throw std::invalid_argument("a worksheet holds 1 to 256 columns");
  for (const auto& row : table.rows)
    if (row.size() > columns) throw std::invalid_argument("row wider than the labels");

  // Shared strings, each text stored once.
  std::vector<Utf16> strings;
  std::unordered_map<std::string, std::uint32_t> index;
  std::uint32_t references = 0;
  auto sst = [&](const std::string& text) {
    ++references;
    auto [it, added] = index.emplace(text, static_cast<std::uint32_t>(strings.size()));
    if (added) {
      Utf16 u = ToUtf16(text);
      if (u.size() > 32767) u.resize(32767);   // a cell holds at most 32767 characters
      strings.push_back(std::move(u));
    }
    return it->second;
  };

  // Worksheets: the labels plus at most kMaxSheetRows - 1 rows each.
  std::vector<SheetPart> sheets;
  const std::size_t perSheet = kMaxSheetRows - 1;
  for (std::size_t first = 0; sheets.empty() || first < table.rows.size(); first += perSheet) {
    const std::string name = sheets.empty() ? sheetName : "Sheet" + std::to_string(sheets.size() + 1);
    sheets.push_back({name, first, std::min(perSheet, table.rows.size() - first)});
  }

  const std::vector<int> width = FittedColumnWidths(table);

  // Cells of every sheet (built first so the string table is complete).
  std::vector<ByteWriter> cells(sheets.size());
  for (std::size_t s = 0; s < sheets.size(); ++s) {
    ByteWriter& w = cells[s];
    auto put = [&](std::uint16_t row, std::uint16_t col, std::uint16_t xf, const std::string* text) {
      ByteWriter d;
      d.U16(row);
      d.U16(col);
      d.U16(xf);
      if (text && !text->empty()) {
        d.U32(sst(*text));
        Record(w, kLabelSst, d.Bytes());
      } else {
        Record(w, kBlank, d.Bytes());
      }
    };
    for (std::size_t c = 0; c < columns; ++c) put(0, static_cast<std::uint16_t>(c), kLabelXf, &table.labels[c]);
    for (std::size_t r = 0; r < sheets[s].rowCount; ++r) {
      const auto& row = table.rows[sheets[s].firstRow + r];
      for (std::size_t c = 0; c < columns; ++c)
        put(static_cast<std::uint16_t>(r + 1), static_cast<std::uint16_t>(c), kCellXf,
            c < row.size() ? &row[c] : nullptr);
    }
  }

  // Workbook globals.
  ByteWriter out;
  Bof(out, 0x0005);
  {
    ByteWriter d;
    d.U16(1200);   // UTF-16 text
    Record(out, kCodepage, d.Bytes());
  }
  {
    ByteWriter d;
    d.U16(0); d.U16(0); d.U16(0x4000); d.U16(0x2000);
    d.U16(0x0038); d.U16(0); d.U16(0); d.U16(1); d.U16(0x0258);
    Record(out, kWindow1, d.Bytes());
  }
  for (int i = 0; i < 4; ++i) Font(out, false);
  Font(out, true);   // index 5
  for (int i = 0; i < 15; ++i) Xf(out, 0, true, false);
  Xf(out, 0, false, false);                   // 15: the default cell format
  Xf(out, 0, false, true);                    // 16
  Xf(out, kBoldFontIndex, false, true);       // 17
  {
    ByteWriter d;
    d.U16(0x8000);  // built-in style on XF 0
    d.U8(0);        // Normal
    d.U8(0xFF);
    Record(out, kStyle, d.Bytes());
  }
  std::vector<std::size_t> offsetAt;
  for (const SheetPart& sheet : sheets) {
    ByteWriter d;
    d.U32(0);       // stream offset of the sheet, patched below
    d.U8(0);        // visible
    d.U8(0);        // worksheet
    d.U8(static_cast<std::uint8_t>(sheet.name.size()));
    d.U8(0);
    d.Raw(sheet.name);
    offsetAt.push_back(out.Size() + 4);
    Record(out, kBoundSheet, d.Bytes());
  }
  SharedStrings(out, strings, references);
  Record(out, kEof, {});

  for (std::size_t s = 0; s < sheets.size(); ++s) {
    out.PatchU32(offsetAt[s], static_cast<std::uint32_t>(out.Size()));
    Bof(out, 0x0010);
    {
      ByteWriter d;
      d.U32(0);
      d.U32(static_cast<std::uint32_t>(sheets[s].rowCount + 1));
      d.U16(0);
      d.U16(static_cast<std::uint16_t>(columns));
      d.U16(0);
      Record(out, kDimensions, d.Bytes());
    }
    for (std::size_t c = 0; c < columns; ++c) {
      ByteWriter d;
      d.U16(static_cast<std::uint16_t>(c));
      d.U16(static_cast<std::uint16_t>(c));
      d.U16(static_cast<std::uint16_t>(width[c] * 256));
      d.U16(15);
      d.U16(0);
      d.U16(0);
      Record(out, kColInfo, d.Bytes());
    }
    out.Raw(cells[s].Bytes());
    {
      ByteWriter d;
      d.U16(s == 0 ? 0x06B6 : 0x00B6);   // grid, headers, zeros; the first sheet selected
      d.U16(0); d.U16(0);
      d.U32(64);
      d.U16(0); d.U16(0); d.U32(0);
      Record(out, kWindow2, d.Bytes());
    }
    Record(out, kEof, {});
  }
  return BuildCompoundFile("Workbook", std::move(out.Bytes()));
}

void WriteWorkbook(const std::string& path, const TextTable& table, const std::string& sheetName) {
  const std::string bytes = BuildWorkbook(table, sheetName);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("无法创建文件:"_gbk + Utf8ToGbk(path));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();
  if (!f) throw std::runtime_error("无法写入文件:"_gbk + Utf8ToGbk(path));
}
