/*
 * Reads one worksheet of an .xlsx workbook into SheetCells. Archive opens the zip held in memory
 * and hands out each part's bytes, with a size cap. Parse turns a part into a libxml2 document,
 * and small helpers walk its elements by local name. Workbook::Sheet follows the relationship
 * files from the package root to the workbook part and lists its worksheets. It then loads the
 * shared strings and the number formats of the cell styles, picks the sheet, and lets ReadCells
 * walk its rows. Shared strings must be read before the cells: Sheet moves them into the result,
 * and ReadCells takes their count from there to check each string index.
 */
#include "client/spreadsheet/xlsx_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "client/spreadsheet/cell_text.h"
#include "client/spreadsheet/workbook_error.h"
#include "common/core/gbk.h"

namespace {

// A list's sheet of 65,535 rows is some 20 MB of XML; a part beyond this is
// no list (or a zip bomb), and parsing it would cost gigabytes.
constexpr zip_uint64_t kMaxPartBytes = 64u << 20;

// Every structural failure throws the same damaged-file error, whether the zip, an XML part, a row
// number or a cell reference is at fault.
[[noreturn]] void Damaged() { throw WorkbookError(DamagedFileText()); }

// zip_discard closes the archive without writing anything back, which fits an archive opened
// read-only.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct DocFreer {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFreer>;

class Archive {
 public:
  // The buffer source is created with freep 0, so libzip never frees the caller's bytes; they must
  // stay alive as long as the Archive does.
  explicit Archive(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) Damaged();
    zip_t* z = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    // On a failed open the source still belongs to us and is freed here; on success the archive
    // owns it and zip_discard releases it.
    if (!z) {
      zip_source_free(source);
      Damaged();
    }
    zip_.reset(z);
  }
  // Names are matched with ZIP_FL_NOCASE, so a part stored as "xl/Workbook.xml" is found when
  // "xl/workbook.xml" is asked for.
  bool Has(const std::string& name) const { return zip_name_locate(zip_.get(), name.c_str(), ZIP_FL_NOCASE) >= 0; }
  // The part's bytes; empty when there is no such part.
  std::string Read(const std::string& name) const {
    const zip_int64_t index = zip_name_locate(zip_.get(), name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return {};
    zip_file_t* f = zip_fopen_index(zip_.get(), static_cast<zip_uint64_t>(index), 0);
    if (!f) Damaged();
    std::string out;
    char buffer[65536];
    for (;;) {
      const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
      if (n < 0) {
        zip_fclose(f);
        Damaged();
      }
      if (n == 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
      // The cap is checked after each append, so at most one 64 KiB chunk beyond kMaxPartBytes is
      // held before the part is refused as damaged.
      if (out.size() > kMaxPartBytes) {
        zip_fclose(f);
        Damaged();
      }
    }
    zip_fclose(f);
    return out;
  }

 private:
  std::unique_ptr<zip_t, ZipCloser> zip_;
};

Doc Parse(const std::string& xml) {
  // Workbook parts never declare a document type; one that does may be
  // trying entity expansion, so it is refused before parsing.
  if (xml.find("<!DOCTYPE") != std::string::npos || xml.size() > INT32_MAX) Damaged();
  // The INT32_MAX check above exists because xmlReadMemory takes an int length. XML_PARSE_NONET
  // keeps the parser off the network, errors are not printed, and a null document or one without a
  // root element counts as damage.
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "part.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc || !xmlDocGetRootElement(doc)) {
    if (doc) xmlFreeDoc(doc);
    Damaged();
  }
  return Doc(doc);
}

// Only the local name is compared; libxml2 keeps a namespace prefix apart from the name, so
// "x:row" matches "row".
bool Is(const xmlNode* n, const char* localName) {
  return n && n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), localName) == 0;
}

// Only direct children are looked at, in document order. A null parent (a missing section) gives
// an empty list, so callers can chain Child and Children without checks.
std::vector<xmlNode*> Children(const xmlNode* parent, const char* localName) {
  std::vector<xmlNode*> out;
  if (!parent) return out;
  for (xmlNode* c = parent->children; c; c = c->next)
    if (Is(c, localName)) out.push_back(c);
  return out;
}

xmlNode* Child(const xmlNode* parent, const char* localName) {
  if (!parent) return nullptr;
  for (xmlNode* c = parent->children; c; c = c->next)
    if (Is(c, localName)) return c;
  return nullptr;
}

// An attribute by its local name, whatever its prefix ("r:id" as "id").
std::string Attr(const xmlNode* n, const char* name) {
  // The first matching attribute wins. An absent attribute and an empty one both give "", and
  // callers treat them alike.
  for (const xmlAttr* a = n->properties; a; a = a->next)
    if (std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0 && a->children &&
        a->children->content)
      return reinterpret_cast<const char*>(a->children->content);
  return {};
}

// The text of the element and every element below it, phonetic guides left out.
void AppendText(const xmlNode* n, std::string& out) {
  // For example, <si><r><t>ab</t></r><r><t>c</t></r><rPh><t>x</t></rPh></si> gives "abc".
  for (const xmlNode* c = n->children; c; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      if (c->content) out += reinterpret_cast<const char*>(c->content);
    } else if (c->type == XML_ELEMENT_NODE && !Is(c, "rPh") && !Is(c, "phoneticPr")) {
      AppendText(c, out);
    }
  }
}
std::string TextOf(const xmlNode* n) {
  std::string out;
  if (n) AppendText(n, out);
  return out;
}

bool EndsWith(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// A part name from a relationship target, relative to the folder of `base`.
std::string ResolvePart(const std::string& base, const std::string& target) {
  // A relative target is joined to the folder of `base`: "xl/workbook.xml" with
  // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml". A leading slash makes the target
  // absolute: "/xl/styles.xml" gives "xl/styles.xml". With the root base "", rfind yields npos,
  // npos + 1 is 0, and the target stands alone.
  std::string path = target.empty() || target[0] != '/' ? base.substr(0, base.rfind('/') + 1) + target
                                                        : target.substr(1);
  std::vector<std::string> parts;
  std::size_t at = 0;
  // The loop runs while at <= size, so the piece after the last slash is taken too. A ".." at the
  // top is dropped, so "../docProps/app.xml" from "xl/workbook.xml" gives "docProps/app.xml" and
  // nothing climbs above the root.
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string piece = path.substr(at, slash - at);
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    at = slash + 1;
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

struct Relationship {
  std::string type, target;
};

// The relationships of a part, by id, targets resolved to part names.
std::map<std::string, Relationship> Relationships(const Archive& zip, const std::string& part) {
  const std::size_t slash = part.rfind('/');
  // For example, "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the package root ""
  // gives "_rels/.rels".
  const std::string relsName = (slash == std::string::npos ? "" : part.substr(0, slash + 1)) + "_rels/" +
                               part.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
  std::map<std::string, Relationship> out;
  const std::string xml = zip.Read(relsName);
  // A part without a relationships file has no relationships; the callers then fall back or find
  // no parts.
  if (xml.empty()) return out;
  const Doc doc = Parse(xml);
  for (const xmlNode* r : Children(xmlDocGetRootElement(doc.get()), "Relationship"))
    if (Attr(r, "TargetMode") != "External")
      out[Attr(r, "Id")] = {Attr(r, "Type"), ResolvePart(part, Attr(r, "Target"))};
  return out;
}

std::string PartOfType(const std::map<std::string, Relationship>& rels, const char* typeTail, const std::string& fallback) {
  // The map is ordered by id string, so when two relationships match, the one with the smaller id
  // wins, not the first in the file.
  for (const auto& [id, r] : rels)
    if (EndsWith(r.type, typeTail)) return r.target;
  return fallback;
}

// "BC12" -> column 54, row 11 (0-based). False when it is no cell reference.
bool CellReference(const std::string& ref, std::uint32_t& row, std::uint32_t& column) {
  // For "BC12": B gives 2, then C gives 2*26+3 = 55, so the column is 54; the row is 12 - 1 = 11.
  // At most 4 letters and 8 digits are read. Anything left over, such as "$", lower case or a
  // ninth digit, leaves i short of the end and gives false.
  std::size_t i = 0;
  std::uint64_t col = 0, r = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 4) col = col * 26 + (ref[i++] - 'A' + 1);
  const std::size_t letters = i;
  while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && i - letters < 8) r = r * 10 + (ref[i++] - '0');
  if (letters == 0 || i == letters || i != ref.size() || r == 0) return false;
  column = static_cast<std::uint32_t>(col - 1);
  row = static_cast<std::uint32_t>(r - 1);
  return true;
}

bool ParseNumber(const std::string& text, double& v) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && (*begin == ' ' || *begin == '+')) ++begin;
  const auto r = std::from_chars(begin, end, v);
  return r.ec == std::errc() && r.ptr == end;
}

// "2021-03-04T05:06:07" (a cell of type d) as "2021-03-04 05:06:07"; midnight as the date alone.
std::string IsoDateText(std::string v) {
  // "2021-03-04T00:00:00" gives "2021-03-04". Only 8 time characters are kept, so "T05:06:07.5"
  // gives "05:06:07" and the fraction is dropped.
  const std::size_t t = v.find('T');
  if (t == std::string::npos) return v;
  std::string time = v.substr(t + 1, 8);
  v = v.substr(0, t);
  return time.empty() || time == "00:00:00" ? v : v + " " + time;
}

class Workbook {
 public:
  explicit Workbook(std::string_view bytes) : zip_(bytes) {}

  SheetCells Sheet(const std::string& wanted) {
    // An encrypted workbook is a compound file, not a zip; a zip holding the
    // encryption parts is one a program could not open either.
    if (zip_.Has("EncryptionInfo")) throw WorkbookError(PasswordProtectedText());
    // The root relationships name the workbook part; when they do not, "xl/workbook.xml" is tried.
    const auto rootRels = Relationships(zip_, "");
    const std::string bookPart = PartOfType(rootRels, "/officeDocument", "xl/workbook.xml");
    const std::string bookXml = zip_.Read(bookPart);
    if (bookXml.empty()) throw WorkbookError(NotASpreadsheetText());
    const Doc book = Parse(bookXml);
    const xmlNode* root = xmlDocGetRootElement(book.get());
    if (const xmlNode* pr = Child(root, "workbookPr")) {
      const std::string d = Attr(pr, "date1904");
      // The flag selects the 1904 date system that CellNumberText uses to turn serial numbers into
      // dates.
      system1904_ = d == "1" || d == "true";
    }
    const auto rels = Relationships(zip_, bookPart);
    std::vector<std::string> names, parts;
    // Only entries whose relationship is a worksheet are kept, so chart sheets and others are
    // skipped. names and parts stay index-aligned for ChooseSheet.
    for (const xmlNode* s : Children(Child(root, "sheets"), "sheet")) {
      const auto r = rels.find(Attr(s, "id"));
      if (r == rels.end() || !EndsWith(r->second.type, "/worksheet")) continue;
      names.push_back(Attr(s, "name"));
      parts.push_back(r->second.target);
    }
    if (parts.empty()) throw WorkbookError("该文件中没有工作表"_gbk);
    ReadSharedStrings(PartOfType(rels, "/sharedStrings", ""));
    ReadStyles(PartOfType(rels, "/styles", ""));
    const std::size_t chosen = ChooseSheet(names, wanted);
    SheetCells out;
    out.name = names[chosen];
    out.texts = std::move(strings_);   // shared strings are indexes 0 .. n-1
    ReadCells(parts[chosen], out);
    return out;
  }

 private:
  void ReadSharedStrings(const std::string& part) {
    if (part.empty()) return;
    const std::string xml = zip_.Read(part);
    if (xml.empty()) return;
    const Doc doc = Parse(xml);
    // Each si becomes one string in file order, so the index n in a cell's v means the n-th si.
    for (const xmlNode* si : Children(xmlDocGetRootElement(doc.get()), "si")) strings_.push_back(TextOf(si));
  }

  void ReadStyles(const std::string& part) {
    if (part.empty()) return;
    const std::string xml = zip_.Read(part);
    if (xml.empty()) return;
    const Doc doc = Parse(xml);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    // A custom numFmt overrides the built-in format of the same id. A numFmtId that fails to parse
    // stays 0.
    std::map<int, NumberLook> custom;
    for (const xmlNode* f : Children(Child(root, "numFmts"), "numFmt")) {
      int id = 0;
      const std::string idText = Attr(f, "numFmtId");
      std::from_chars(idText.data(), idText.data() + idText.size(), id);
      custom[id] = LookOfFormatCode(Attr(f, "formatCode"));
    }
    // The position in cellXfs is the style index that a cell's s attribute refers to, so looks_
    // must keep that order.
    for (const xmlNode* xf : Children(Child(root, "cellXfs"), "xf")) {
      int id = 0;
      const std::string idText = Attr(xf, "numFmtId");
      std::from_chars(idText.data(), idText.data() + idText.size(), id);
      const auto c = custom.find(id);
      looks_.push_back(c != custom.end() ? c->second : LookOfBuiltInFormat(id));
    }
  }

  // The cell's value; a shared string is added by its index instead.
  void PutCell(SheetCells& sheet, std::size_t sharedCount, std::uint32_t row, std::uint32_t column,
               const xmlNode* c) const {
    // An index that does not parse, or that lies past the shared table, becomes an empty cell
    // instead of failing the file.
    if (Attr(c, "t") == "s") {
      const std::string v = TextOf(Child(c, "v"));
      std::uint32_t index = 0;
      const auto r = std::from_chars(v.data(), v.data() + v.size(), index);
      if (r.ec == std::errc() && index < sharedCount)
        sheet.AddShared(row, column, index);
      else
        sheet.Add(row, column, {});
      return;
    }
    sheet.Add(row, column, CellValue(c));
  }

  // Types are tried in this order. Anything else, an "n" or a missing t, is read as a number; text
  // that is no number is returned as it stands. A missing or unparsable s leaves style 0, and a
  // style past looks_ shows plainly. For a boolean, v "1" or "true" gives TRUE, an empty v gives
  // "", and any other v gives FALSE.
  std::string CellValue(const xmlNode* c) const {
    const std::string type = Attr(c, "t");
    const std::string v = TextOf(Child(c, "v"));
    if (type == "inlineStr") return TextOf(Child(c, "is"));
    if (type == "str" || type == "e") return v;
    if (type == "b") return v == "1" || v == "true" ? "TRUE" : v.empty() ? "" : "FALSE";
    if (type == "d") return IsoDateText(v);
    double number;
    if (!ParseNumber(v, number)) return v;
    std::size_t style = 0;
    const std::string s = Attr(c, "s");
    std::from_chars(s.data(), s.data() + s.size(), style);
    return CellNumberText(number, style < looks_.size() ? looks_[style] : NumberLook::Plain, system1904_);
  }

  void ReadCells(const std::string& part, SheetCells& sheet) {
    // The count must come from sheet.texts: strings_ has already been moved out by Sheet.
    const std::size_t sharedCount = sheet.texts.size();
    const std::string xml = zip_.Read(part);
    if (xml.empty()) Damaged();
    const Doc doc = Parse(xml);
    std::uint32_t nextRow = 0;
    for (const xmlNode* row : Children(Child(xmlDocGetRootElement(doc.get()), "sheetData"), "row")) {
      // A row without r follows the previous row, so r="3" followed by a bare row gives indexes 2
      // and 3. Likewise a cell without r takes the next column: after "C5", a bare cell lands in
      // row 4, column 3. A cell's own reference may also set a row that differs from its row
      // element's.
      std::uint32_t rowIndex = nextRow;
      const std::string r = Attr(row, "r");
      if (!r.empty()) {
        std::uint32_t n = 0;
        const auto p = std::from_chars(r.data(), r.data() + r.size(), n);
        if (p.ec != std::errc() || n == 0) Damaged();
        rowIndex = n - 1;
      }
      nextRow = rowIndex + 1;
      std::uint32_t nextColumn = 0;
      for (const xmlNode* c : Children(row, "c")) {
        std::uint32_t cellRow = rowIndex, column = nextColumn;
        const std::string ref = Attr(c, "r");
        if (!ref.empty() && !CellReference(ref, cellRow, column)) Damaged();
        nextColumn = column + 1;
        PutCell(sheet, sharedCount, cellRow, column, c);
      }
    }
  }

  Archive zip_;
  bool system1904_ = false;
  // Sheet moves these strings into its result; ReadXlsxSheet builds a new Workbook for each call.
  std::vector<std::string> strings_;
  std::vector<NumberLook> looks_;
};

}  // namespace

// Only the four bytes of a zip local file header are compared; shorter input is never a zip.
bool IsZipFile(std::string_view bytes) { return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4); }

SheetCells ReadXlsxSheet(std::string_view file, const std::string& wanted) {
  Workbook book(file);
  return book.Sheet(wanted);
}
