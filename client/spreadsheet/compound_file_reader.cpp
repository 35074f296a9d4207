/*
 * Parses a compound file far enough to pull out one stream. The constructor reads the header and
 * gathers the FAT from the ids in the header and in the DIFAT sectors. It then follows the
 * directory chain into 128-byte entries and loads the mini FAT and the root entry's small-stream
 * container. Find walks the root's sibling tree for stream entries and picks one by the caller's
 * name order. Read then follows either the mini FAT or the FAT for that entry. Each structure
 * sector, and each sector of a large stream read, is claimed in used_, so a sector reached twice
 * makes the file damaged.
 */
#include "client/spreadsheet/compound_file_reader.h"

#include <cstdint>
#include <cstring>

#include "client/spreadsheet/byte_reader.h"

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::size_t kHeaderDifat = 109;
constexpr std::size_t kEntrySize = 128;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

[[noreturn]] void Damaged() { throw WorkbookError(DamagedFileText()); }

// An offset at or past the end clamps to an empty view, so the read throws the damaged-file error
// instead of indexing out of range.
std::uint32_t U32At(std::string_view b, std::size_t at) {
  ByteReader r(b.substr(at < b.size() ? at : b.size()));
  return r.U32();
}

// Only A to Z are folded, so "Workbook" matches "WORKBOOK" while other bytes compare as they are.
bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

struct Entry {
  std::string name;   // ASCII part of the name; other characters as '?'
  std::uint8_t type = 0;
  std::uint32_t left = kFreeSector, right = kFreeSector, child = kFreeSector;
  std::uint32_t start = 0;
  std::uint32_t size = 0;
};

class CompoundFile {
 public:
  explicit CompoundFile(std::string_view file) : file_(file) {
    if (file.size() < 512 || !IsCompoundFile(file)) Damaged();
    ByteReader h(file.substr(0, 512));
    h.Skip(0x1E);
    const std::uint16_t sectorShift = h.U16();
    const std::uint16_t miniShift = h.U16();
    if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6) Damaged();
    sector_ = std::size_t{1} << sectorShift;
    // Sectors after the header, which fills one whole sector: a 2,000-byte file with 512-byte
    // sectors gives (2000 - 512 + 511) / 512 = 3, the last one short.
    sectorCount_ = file.size() <= sector_ ? 0 : (file.size() - sector_ + sector_ - 1) / sector_;
    h.Skip(6 + 4);
    const std::uint32_t fatSectors = h.U32();
    const std::uint32_t dirStart = h.U32();
    h.Skip(4);
    miniCutoff_ = h.U32();
    const std::uint32_t miniFatStart = h.U32();
    h.U32();   // number of mini FAT sectors: the chain says it
    std::uint32_t difat = h.U32();
    const std::uint32_t difatSectors = h.U32();
    used_.assign(sectorCount_, false);

    // The FAT: its sector numbers come from the header and the DIFAT chain.
    if (fatSectors > sectorCount_) Damaged();
    std::vector<std::uint32_t> fatIds;
    for (std::size_t i = 0; i < kHeaderDifat && fatIds.size() < fatSectors; ++i) fatIds.push_back(h.U32());
    // Each DIFAT sector holds sector_/4 - 1 FAT ids and ends with the next DIFAT sector's id; the
    // bound on d stops a chain that loops or outruns the header's count.
    for (std::uint32_t d = 0; fatIds.size() < fatSectors; ++d) {
      if (d >= difatSectors || d > sectorCount_) Damaged();
      const std::string_view s = Sector(difat);
      Claim(difat);
      const std::size_t ids = sector_ / 4 - 1;
      for (std::size_t i = 0; i < ids && fatIds.size() < fatSectors; ++i) fatIds.push_back(U32At(s, i * 4));
      difat = U32At(s, ids * 4);
    }
    fat_.reserve(fatIds.size() * (sector_ / 4));
    for (std::uint32_t id : fatIds) {
      const std::string_view s = Sector(id);
      Claim(id);
      for (std::size_t i = 0; i < sector_ / 4; ++i) fat_.push_back(U32At(s, i * 4));
    }

    // The directory, then the small-stream container (the root entry's
    // stream) and its allocation table.
    const std::string dir = Chain(dirStart, true);
    // A trailing piece shorter than 128 bytes is ignored; entry 0 must be the root storage (type
    // 5).
    for (std::size_t at = 0; at + kEntrySize <= dir.size(); at += kEntrySize) entries_.push_back(ParseEntry(dir, at));
    if (entries_.empty() || entries_[0].type != 5) Damaged();
    // With no mini FAT the chain is empty, and every small stream then reads as damaged unless its
    // size is 0.
    miniFat_ = Chain(miniFatStart, true);
    if (entries_[0].size > 0) {
      miniStream_ = Chain(entries_[0].start, true);
      if (miniStream_.size() < entries_[0].size) Damaged();
      miniStream_.resize(entries_[0].size);
    }
  }

  // The first of `names` among the streams directly under the root.
  const Entry* Find(const std::vector<std::string>& names) const {
    // Only the root's child and its left and right siblings are visited, not the children of
    // sub-storages; seen stops a sibling tree that loops.
    std::vector<const Entry*> streams;
    std::vector<bool> seen(entries_.size(), false);
    std::vector<std::uint32_t> pending{entries_[0].child};
    while (!pending.empty()) {
      const std::uint32_t id = pending.back();
      pending.pop_back();
      if (id >= entries_.size() || seen[id]) continue;
      seen[id] = true;
      const Entry& e = entries_[id];
      if (e.type == 2) streams.push_back(&e);
      pending.push_back(e.left);
      pending.push_back(e.right);
    }
    // The order of `names` decides, not directory order: with {"Workbook", "Book"} and both
    // present, Workbook wins.
    for (const std::string& name : names)
      for (const Entry* e : streams)
        if (SameNoCase(e->name, name)) return e;
    return nullptr;
  }

  std::string Read(const Entry& e) {
    if (e.size < miniCutoff_) {
      // In the small-stream container, 64-byte sectors chained by the mini FAT.
      std::string out;
      // One flag per mini FAT entry, so a mini chain that loops is caught; a size of 0 returns
      // empty without touching any sector.
      std::vector<bool> seen(miniFat_.size() / 4, false);
      std::uint32_t id = e.start;
      while (out.size() < e.size) {
        if (id >= seen.size() || seen[id]) Damaged();
        seen[id] = true;
        const std::size_t at = std::size_t{id} * 64;
        // A mini sector past the container's end is damaged unless only the remaining bytes are
        // needed and they fit, so a last mini sector cut short still reads.
        if (at + 64 > miniStream_.size() && at + (e.size - out.size()) > miniStream_.size()) Damaged();
        out.append(miniStream_, at, std::min<std::size_t>(64, e.size - out.size()));
        id = U32At(miniFat_, std::size_t{id} * 4);
      }
      return out;
    }
    // Large streams claim their sectors too, so a stream running into the FAT or directory is
    // damaged; the last sector's slack is cut off below.
    std::string out = Chain(e.start, true);
    if (out.size() < e.size) Damaged();
    out.resize(e.size);
    return out;
  }

 private:
  // The view may point into padded_, which the next short-sector call overwrites, so each caller
  // uses it before asking for another sector.
  std::string_view Sector(std::uint32_t id) const {
    if (id >= sectorCount_) Damaged();
    const std::size_t at = (std::size_t{id} + 1) * sector_;
    if (at + sector_ > file_.size()) {
      // A last sector cut short by the writer reads as if padded with zeros.
      padded_.assign(sector_, '\0');
      padded_.replace(0, file_.size() - at, file_.substr(at));
      return padded_;
    }
    return file_.substr(at, sector_);
  }
  // A sector belongs to one structure or stream only.
  void Claim(std::uint32_t id) {
    if (id >= used_.size() || used_[id]) Damaged();
    used_[id] = true;
  }
  std::string Chain(std::uint32_t start, bool claim) {
    std::string out;
    std::uint32_t id = start;
    std::size_t steps = 0;
    while (id != kEndOfChain) {
      // Free and special ids exceed fat_.size() and fail here; steps caps any chain at the file's
      // sector count.
      if (id >= fat_.size() || ++steps > sectorCount_) Damaged();
      if (claim) Claim(id);
      out.append(Sector(id));
      id = fat_[id];
    }
    return out;
  }
  static Entry ParseEntry(const std::string& dir, std::size_t at) {
    ByteReader r(std::string_view(dir).substr(at, kEntrySize));
    Entry e;
    const std::string_view name = r.Bytes(64);
    const std::uint16_t nameBytes = r.U16();
    // The stored byte count, capped at 64, bounds the name, which also stops at a NUL unit; any
    // unit above ASCII becomes '?'.
    for (std::size_t i = 0; i + 1 < std::min<std::size_t>(nameBytes, 64); i += 2) {
      const unsigned lo = static_cast<unsigned char>(name[i]), hi = static_cast<unsigned char>(name[i + 1]);
      if (lo == 0 && hi == 0) break;
      e.name += hi == 0 && lo < 0x80 ? static_cast<char>(lo) : '?';
    }
    e.type = r.U8();
    r.U8();
    e.left = r.U32();
    e.right = r.U32();
    e.child = r.U32();
    r.Skip(16 + 4 + 16);
    e.start = r.U32();
    // Only the low 32 bits of the size are read.
    e.size = r.U32();
    return e;
  }

  std::string_view file_;
  std::size_t sector_ = 512;
  std::size_t sectorCount_ = 0;
  std::uint32_t miniCutoff_ = 4096;
  std::vector<std::uint32_t> fat_;
  std::vector<bool> used_;
  std::vector<Entry> entries_;
  std::string miniFat_, miniStream_;
  mutable std::string padded_;
};

}  // namespace

bool IsCompoundFile(std::string_view bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

std::string ReadCompoundStream(std::string_view file, const std::vector<std::string>& names, std::string* foundName) {
  CompoundFile cf(file);
  const Entry* e = cf.Find(names);
  // A caller tells a missing stream from an empty one by foundName.
  if (!e) {
    if (foundName) foundName->clear();
    return {};
  }
  if (foundName) *foundName = e->name;
  return cf.Read(*e);
}
