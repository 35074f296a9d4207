/*
 * Reads one worksheet of an Excel 97-2003 (BIFF8) or BIFF5/7 workbook into SheetCells, turning
 * numbers, booleans, errors and strings into text. ReadXlsSheet takes the workbook stream out of
 * the compound file, decides BIFF8 from the BOF version and builds a Workbook. The constructor
 * walks the global records once for the code page, date system, formats, XF formats, sheet list
 * and shared strings. Sheet then picks a worksheet, moves the shared strings into the result and
 * walks that sheet's records from its stored offset. RecordStream splits the stream into records
 * with their CONTINUE records attached, and SpanReader reads values and strings across those
 * pieces as one span.
 */
#include "client/spreadsheet/xls_reader.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "client/spreadsheet/byte_reader.h"
#include "client/spreadsheet/cell_text.h"
#include "client/spreadsheet/compound_file_reader.h"
#include "client/spreadsheet/text_decoding.h"
#include "common/core/gbk.h"

namespace {

// Record types.
constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kFilePass = 0x002F, kCodePage = 0x0042,
                        kDateMode = 0x0022, kFont = 0x0031, kFormat = 0x041E, kXf = 0x00E0,
                        kBoundSheet = 0x0085, kSst = 0x00FC, kContinue = 0x003C, kNumber = 0x0203,
                        kRk = 0x027E, kMulRk = 0x00BD, kLabelSst = 0x00FD, kLabel = 0x0204,
                        kRString = 0x00D6, kBoolErr = 0x0205, kFormula = 0x0006, kString = 0x0207;

// Every structural error met while reading ends here, with the damaged-file text.
[[noreturn]] void Damaged() { throw WorkbookError(DamagedFileText()); }

// A record's own data plus each CONTINUE record directly after it; the views point into the
// stream, which must outlive them.
struct Record {
  std::uint16_t type;
  std::string_view data;
  std::vector<std::string_view> continues;   // the CONTINUE records that follow it
};

// The records of the stream from `offset` on, one at a time.
class RecordStream {
 public:
  // An offset past the end, as a BOUNDSHEET may claim, is refused; an offset equal to the size
  // gives no records at all.
  RecordStream(std::string_view stream, std::size_t offset) : stream_(stream), at_(offset) {
    if (offset > stream.size()) Damaged();
  }
  // Returns false once fewer than 4 bytes remain, which ends the walk quietly even with bytes left
  // over. Each call absorbs the following CONTINUE records, so callers never see one as a record
  // of its own.
  bool Next(Record& r) {
    if (stream_.size() - at_ < 4) return false;
    r.type = Take(r.data);
    r.continues.clear();
    std::string_view more;
    while (stream_.size() - at_ >= 4 && PeekType() == kContinue) {
      Take(more);
      r.continues.push_back(more);
    }
    return true;
  }

 private:
  // Little-endian type of the next header; called only when 4 bytes remain.
  std::uint16_t PeekType() const {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(stream_[at_]) |
                                      static_cast<unsigned char>(stream_[at_ + 1]) << 8);
  }
  // Moves at_ past the 4-byte header and the stated length, so the next header starts right after
  // the data.
  std::uint16_t Take(std::string_view& data) {
    ByteReader r(stream_.substr(at_));
    const std::uint16_t type = r.U16();
    const std::uint16_t length = r.U16();
    data = r.Bytes(length);
    at_ += 4 + length;
    return type;
  }
  std::string_view stream_;
  // Offset of the next unread record header.
  std::size_t at_;
};

// Reading across a record and its CONTINUE records. Characters of a Unicode
// string that go on in the next record start there with a fresh option byte
// (8-bit or 16-bit characters); everything else simply goes on.
class SpanReader {
 public:
  // The record's data comes first, then each CONTINUE in stream order.
  explicit SpanReader(const Record& r) {
    parts_.push_back(r.data);
    parts_.insert(parts_.end(), r.continues.begin(), r.continues.end());
  }
  // Steps over finished parts, empty ones included, so a read never starts at the end of a part.
  bool AtEnd() {
    while (part_ < parts_.size() && at_ >= parts_[part_].size()) NextPart();
    return part_ >= parts_.size();
  }
  std::uint8_t U8() {
    // Reading past the last part means the record is damaged.
    if (AtEnd()) Damaged();
    return static_cast<std::uint8_t>(parts_[part_][at_++]);
  }
  // Low byte first; reading it in its own statement fixes the order of the two reads.
  std::uint16_t U16() { const unsigned lo = U8(); return static_cast<std::uint16_t>(lo | U8() << 8); }
  std::uint32_t U32() { const std::uint32_t lo = U16(); return lo | static_cast<std::uint32_t>(U16()) << 16; }
  // n is 64-bit so runs * 4 + extra cannot overflow; a skip beyond the last part throws.
  void Skip(std::uint64_t n) {
    while (n > 0) {
      if (AtEnd()) Damaged();
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, parts_[part_].size() - at_));
      at_ += take;
      n -= take;
    }
  }
  // `count` characters, 16-bit when `wide`, as UTF-8.
  std::string Characters(std::size_t count, bool wide) {
    std::string out;
    // When a part ends mid-string, the next part starts with a fresh option byte whose bit 0 sets
    // the width of the remaining characters; e.g. 3 of 5 characters may be 8-bit and the last 2
    // 16-bit.
    while (count > 0) {
      if (at_ >= parts_[part_].size()) {
        NextPart();
        if (part_ >= parts_.size()) Damaged();
        wide = (U8() & 1) != 0;
        continue;
      }
      const std::size_t width = wide ? 2 : 1;
      // Takes as many whole characters as the part holds; e.g. with 5 bytes left of 16-bit text, 2
      // characters are taken and the 1 byte left then makes fit 0.
      const std::size_t fit = std::min(count, (parts_[part_].size() - at_) / width);
      if (fit == 0) Damaged();   // half a character before the record's end
      const std::string_view bytes = parts_[part_].substr(at_, fit * width);
      out += wide ? Utf16LeToUtf8(bytes) : Latin1ToUtf8(bytes);
      at_ += fit * width;
      count -= fit;
    }
    return out;
  }
  // A BIFF8 Unicode string: character count (8 or 16 bits), option byte,
  // rich-text run count, East Asian data size, characters, runs, data.
  std::string UnicodeString(bool shortCount) {
    // shortCount selects the 8-bit count used for sheet names; other strings have a 16-bit count.
    const std::size_t count = shortCount ? U8() : U16();
    const std::uint8_t options = U8();
    // Bit 3 announces rich-text runs of 4 bytes each and bit 2 East Asian data; both are skipped
    // after the characters, e.g. 2 runs and 10 extra bytes skip 18.
    const std::uint16_t runs = options & 0x08 ? U16() : 0;
    const std::uint32_t extra = options & 0x04 ? U32() : 0;
    std::string text = Characters(count, options & 0x01);
    Skip(std::uint64_t{runs} * 4 + extra);
    return text;
  }

 private:
  void NextPart() { ++part_; at_ = 0; }
  std::vector<std::string_view> parts_;
  // part_ indexes parts_ and at_ is the byte offset within that part.
  std::size_t part_ = 0, at_ = 0;
};

// Decodes an RK number. With bit 1 set, the upper 30 bits are a signed integer; otherwise they are
// the top bits of a double whose low 34 bits are zero. Bit 0 set divides by 100, e.g. 0x193 gives
// 0x193 >> 2 = 100, then 1.
double RkValue(std::uint32_t rk) {
  double v;
  if (rk & 2) {
    // The cast to a signed type before the shift keeps negative integers negative.
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return rk & 1 ? v / 100 : v;
}

// Maps a BIFF error code to the text Excel shows; any other code gives "#ERR".
std::string ErrorText(std::uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#ERR";
  }
}

// One BOUNDSHEET entry; offset is where the sheet's BOF record lies in the stream.
struct SheetEntry {
  std::uint32_t offset;
  std::uint8_t kind;   // 0 worksheet, 1 macro sheet, 2 chart, 6 module
  std::string name;
};

// Holds a view of the stream, which the caller must keep alive, plus the globals read by the
// constructor; ReadXlsSheet calls Sheet once.
class Workbook {
 public:
  Workbook(std::string_view stream, bool biff8) : stream_(stream), biff8_(biff8) { ReadGlobals(); }

  SheetCells Sheet(const std::string& wanted) {
    std::vector<std::string> names;
    std::vector<std::size_t> worksheets;
    // Only entries of kind 0 are worksheets; ChooseSheet's index into names is mapped back to
    // sheets_ through worksheets.
    for (std::size_t i = 0; i < sheets_.size(); ++i)
      if (sheets_[i].kind == 0) {
        names.push_back(sheets_[i].name);
        worksheets.push_back(i);
      }
    if (worksheets.empty()) throw WorkbookError("该文件中没有工作表"_gbk);
    const SheetEntry& chosen = sheets_[worksheets[ChooseSheet(names, wanted)]];
    SheetCells out;
    out.name = chosen.name;
    // Cell texts are appended after the shared strings, which is why ReadCells checks LABELSST
    // indexes against the count taken before any cell.
    out.texts = std::move(strings_);   // shared strings are indexes 0 .. n-1
    ReadCells(chosen.offset, out);
    return out;
  }

 private:
  std::string Text(std::string_view bytes) const { return CodePageToUtf8(bytes, codePage_); }

  // BIFF8: a Unicode string; BIFF5: a byte string in the workbook's code page.
  std::string String(const Record& r, std::size_t skip, bool shortCount) {
    // BIFF5 bytes are gathered first and decoded as a whole in the code page, so a multi-byte
    // character is never split.
    SpanReader s(r);
    s.Skip(skip);
    if (biff8_) return s.UnicodeString(shortCount);
    const std::size_t count = shortCount ? s.U8() : s.U16();
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(s.U8());
    return Text(bytes);
  }

  // Reads global records up to the first EOF; the first record must be BOF, and a FILEPASS
  // anywhere before EOF throws the password text at once.
  void ReadGlobals() {
    RecordStream records(stream_, 0);
    Record r;
    if (!records.Next(r) || r.type != kBof) throw WorkbookError(DamagedFileText());
    int fontCharsetPage = 0;
    bool sawCodePage = false;
    // A stream that ends before EOF simply ends the loop.
    while (records.Next(r) && r.type != kEof) {
      ByteReader d(r.data);
      switch (r.type) {
        case kFilePass: throw WorkbookError(PasswordProtectedText());
        case kCodePage:
          // A CODEPAGE record also overrides a page taken earlier from a font.
          codePage_ = d.U16();
          sawCodePage = true;
          break;
        case kDateMode: system1904_ = d.U16() != 0; break;
        case kFont:
          // Without a CODEPAGE record, the fonts' character set tells the code page.
          if (!sawCodePage && !fontCharsetPage && r.data.size() > 12) {
            // Byte 12 of a FONT record is its character set; only the first font mapping to a
            // known page other than 1252 changes codePage_, and only before any CODEPAGE.
            const int page = CodePageOfCharset(static_cast<unsigned char>(r.data[12]));
            if (page && page != 1252) codePage_ = fontCharsetPage = page;
          }
          break;
        case kFormat: {
          const std::uint16_t id = d.U16();
          // The id is followed by the format string, with an 8-bit count in BIFF5 and a 16-bit
          // count in BIFF8; a repeated id replaces the earlier look.
          formats_[id] = LookOfFormatCode(String(r, 2, !biff8_));
          break;
        }
        case kXf: {
          // Skips the font index; format ids are kept in file order, so an XF index is a position
          // in xfFormat_.
          d.U16();
          xfFormat_.push_back(d.U16());
          break;
        }
        case kBoundSheet: {
          SheetEntry e;
          // Offset, then a visibility byte that is ignored, the kind, and the name after these 6
          // bytes with an 8-bit count.
          e.offset = d.U32();
          d.U8();
          e.kind = d.U8();
          e.name = String(r, 6, true);
          sheets_.push_back(std::move(e));
          break;
        }
        // A later SST record replaces the strings of an earlier one.
        case kSst: ReadSharedStrings(r); break;
        default: break;
      }
    }
  }

  void ReadSharedStrings(const Record& r) {
    SpanReader s(r);
    s.U32();                         // references
    // The reference count is skipped; the unique count only bounds the loop.
    const std::uint32_t unique = s.U32();
    strings_.clear();
    // The count is the file's claim; the strings present are what is read.
    for (std::uint32_t i = 0; i < unique && !s.AtEnd(); ++i) strings_.push_back(s.UnicodeString(false));
  }

  // An XF index out of range gives Plain; a FORMAT record's id wins over the built-in format with
  // that id.
  NumberLook LookOf(std::uint16_t xf) const {
    if (xf >= xfFormat_.size()) return NumberLook::Plain;
    const std::uint16_t id = xfFormat_[xf];
    const auto custom = formats_.find(id);
    return custom != formats_.end() ? custom->second : LookOfBuiltInFormat(id);
  }
  std::string Number(double v, std::uint16_t xf) const { return CellNumberText(v, LookOf(xf), system1904_); }

  void ReadCells(std::uint32_t offset, SheetCells& sheet) {
    // Texts below this count are shared strings.
    const std::size_t sharedCount = sheet.texts.size();
    RecordStream records(stream_, offset);
    Record r;
    if (!records.Next(r) || r.type != kBof) Damaged();
    // depth counts BOF/EOF nesting; records inside an embedded chart are skipped, and the sheet
    // ends at the EOF that brings depth back to 0.
    int depth = 1;   // charts inside a sheet bring BOF/EOF pairs of their own
    bool formulaWaits = false;   // a formula's text result comes in the next STRING record
    std::size_t formulaIndex = 0;
    auto put = [&](std::uint16_t row, std::uint16_t col, std::string text) { sheet.Add(row, col, std::move(text)); };
    while (depth > 0 && records.Next(r)) {
      if (r.type == kBof) { ++depth; continue; }
      if (r.type == kEof) { --depth; continue; }
      if (depth > 1) continue;
      ByteReader d(r.data);
      // A STRING record is used only right after its FORMULA; any other record of the sheet itself
      // in between clears the wait.
      const bool pendingString = formulaWaits;
      formulaWaits = false;
      switch (r.type) {
        case kNumber: {
          const std::uint16_t row = d.U16(), col = d.U16(), xf = d.U16();
          put(row, col, Number(d.F64(), xf));
          break;
        }
        case kRk: {
          const std::uint16_t row = d.U16(), col = d.U16(), xf = d.U16();
          put(row, col, Number(RkValue(d.U32()), xf));
          break;
        }
        case kMulRk: {
          const std::uint16_t row = d.U16(), first = d.U16();
          // After row and first column come 6-byte (xf, RK) pairs, then 2 bytes of last column;
          // the loop stops when fewer than 8 bytes remain, e.g. 3 cells take 4 + 18 + 2 bytes.
          for (std::uint32_t col = first; d.Remaining() >= 6 + 2; ++col) {
            const std::uint16_t xf = d.U16();
            put(row, static_cast<std::uint16_t>(col), Number(RkValue(d.U32()), xf));
          }
          break;
        }
        case kLabelSst: {
          const std::uint16_t row = d.U16(), col = d.U16();
          d.U16();
          const std::uint32_t index = d.U32();
          // An index beyond the shared strings gives an empty cell instead of an error.
          if (index < sharedCount)
            sheet.AddShared(row, col, index);
          else
            put(row, col, {});
          break;
        }
        case kLabel:
        case kRString: {
          const std::uint16_t row = d.U16(), col = d.U16();
          // String after row, column and xf, with a 16-bit count; any rich-text data after it is
          // not read.
          put(row, col, String(r, 6, false));
          break;
        }
        case kBoolErr: {
          const std::uint16_t row = d.U16(), col = d.U16();
          d.U16();
          // Value byte, then a flag; a nonzero flag makes the value an error code.
          const std::uint8_t value = d.U8(), isError = d.U8();
          put(row, col, isError ? ErrorText(value) : value ? "TRUE" : "FALSE");
          break;
        }
        case kFormula: {
          const std::uint16_t row = d.U16(), col = d.U16(), xf = d.U16();
          const std::string_view result = d.Bytes(8);
          const auto b = [&](int i) { return static_cast<unsigned char>(result[i]); };
          // Bytes 6 and 7 both 0xFF mark a result that is not a number, its kind in byte 0;
          // otherwise the 8 bytes are a double.
          if (b(6) == 0xFF && b(7) == 0xFF) {
            switch (b(0)) {
              case 0:   // the text follows in a STRING record
                put(row, col, {});
                // The last text slot, taken as the one put just added for this cell, so the STRING
                // record can fill it in.
                formulaIndex = sheet.texts.size() - 1;
                formulaWaits = true;
                break;
              case 1: put(row, col, b(2) ? "TRUE" : "FALSE"); break;
              case 2: put(row, col, ErrorText(b(2))); break;
              // Other result kinds leave the cell empty.
              default: put(row, col, {}); break;
            }
          } else {
            ByteReader v(result);
            put(row, col, Number(v.F64(), xf));
          }
          break;
        }
        case kString:
          // Without a pending formula, a STRING record is ignored.
          if (pendingString) sheet.texts[formulaIndex] = String(r, 0, false);
          break;
        default: break;
      }
    }
  }

  std::string_view stream_;
  bool biff8_;
  // Used when neither a CODEPAGE record nor a font sets another page.
  int codePage_ = 1252;
  bool system1904_ = false;
  // Looks of the FORMAT records, by format id.
  std::map<std::uint16_t, NumberLook> formats_;
  // Format id of each XF record, in file order.
  std::vector<std::uint16_t> xfFormat_;
  std::vector<SheetEntry> sheets_;
  // Shared strings, moved out by Sheet.
  std::vector<std::string> strings_;
};

}  // namespace

SheetCells ReadXlsSheet(std::string_view file, const std::string& wanted) {
  std::string name;
  // name receives the stream's name; it stays empty when neither stream is found.
  const std::string stream = ReadCompoundStream(file, {"Workbook", "Book"}, &name);
  if (name.empty()) throw WorkbookError(NotASpreadsheetText());
  // The BOF record says the version: 0x0600 BIFF8, 0x0500 BIFF5/7.
  ByteReader head(stream);
  // The BOF header gives type and length; the version is the first data field.
  if (head.Remaining() < 6 || head.U16() != kBof) Damaged();
  head.U16();
  const std::uint16_t version = head.U16();
  // Any version other than 0x0600 and 0x0500 counts as BIFF8 only in a stream named "Workbook";
  // e.g. version 0 in a "Book" stream is read as BIFF5.
  const bool biff8 = version == 0x0600 || (version != 0x0500 && SameTextNoCase(name, "Workbook"));
  Workbook book(stream, biff8);
  return book.Sheet(wanted);
}
