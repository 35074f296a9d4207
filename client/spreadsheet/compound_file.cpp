#include "client/spreadsheet/compound_file.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "client/spreadsheet/byte_writer.h"

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kIdsPerSector = kSector / 4;   // FAT entries per sector
constexpr std::uint32_t kHeaderDifat = 109;             // FAT sector ids held in the header
constexpr std::uint32_t kMiniCutoff = 4096;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

std::uint32_t CeilDiv(std::uint32_t a, std::uint32_t b) { return (a + b - 1) / b; }

void DirectoryEntry(ByteWriter& w, const std::string& name, std::uint8_t type,
                    std::uint32_t child, std::uint32_t start, std::uint32_t size) {
  // Name in UTF-16LE, zero-terminated, in a 64-byte field.
  for (char c : name) w.U16(static_cast<std::uint8_t>(c));
  w.U16(0);
  w.Zeros(64 - 2 * (name.size() + 1));
  w.U16(static_cast<std::uint16_t>(name.empty() ? 0 : 2 * (name.size() + 1)));
  w.U8(type);
  w.U8(1);                 // black
  w.U32(kNoStream);        // left sibling
  w.U32(kNoStream);        // right sibling
  w.U32(child);
  w.Zeros(16);             // class id
  w.U32(0);                // state bits
  w.Zeros(16);             // creation and modification times
  w.U32(start);
  w.U32(size);
  w.U32(0);                // size, high part
}

}  // namespace

std::string BuildCompoundFile(const std::string& streamName, std::string content) {
  if (streamName.empty() || streamName.size() > 31) throw std::invalid_argument("stream name");
  if (content.size() < kMiniCutoff) content.resize(kMiniCutoff, '\0');
  if (content.size() > 0x7FFFFFFFu) throw std::length_error("workbook too large");

  const auto streamSize = static_cast<std::uint32_t>(content.size());
  const std::uint32_t streamSectors = CeilDiv(streamSize, kSector);
  const std::uint32_t dirSectors = 1;   // four entries: root, the stream, two unused

  // The FAT must describe every sector, itself and the DIFAT sectors included.
  std::uint32_t fatSectors = 0, difatSectors = 0;
  for (;;) {
    const std::uint32_t total = streamSectors + dirSectors + fatSectors + difatSectors;
    const std::uint32_t needFat = CeilDiv(total, kIdsPerSector);
    const std::uint32_t needDifat =
        needFat > kHeaderDifat ? CeilDiv(needFat - kHeaderDifat, kIdsPerSector - 1) : 0;
    if (needFat == fatSectors && needDifat == difatSectors) break;
    fatSectors = needFat;
    difatSectors = needDifat;
  }
  const std::uint32_t dirStart = streamSectors;
  const std::uint32_t fatStart = dirStart + dirSectors;
  const std::uint32_t difatStart = fatStart + fatSectors;

  ByteWriter out;
  // Header.
  for (std::uint8_t b : {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}) out.U8(b);
  out.Zeros(16);                 // class id
  out.U16(0x003E);               // minor version
  out.U16(0x0003);               // major version 3
  out.U16(0xFFFE);               // little-endian
  out.U16(9);                    // 512-byte sectors
  out.U16(6);                    // 64-byte mini sectors
  out.Zeros(6);
  out.U32(0);                    // directory sectors (always 0 in version 3)
  out.U32(fatSectors);
  out.U32(dirStart);
  out.U32(0);                    // transaction signature
  out.U32(kMiniCutoff);
  out.U32(kEndOfChain);          // no mini FAT
  out.U32(0);
  out.U32(difatSectors ? difatStart : kEndOfChain);
  out.U32(difatSectors);
  for (std::uint32_t i = 0; i < kHeaderDifat; ++i)
    out.U32(i < fatSectors ? fatStart + i : kFree);

  // The stream.
  out.Raw(content);
  out.Zeros(streamSectors * kSector - streamSize);

  // Directory.
  DirectoryEntry(out, "Root Entry", 5, 1, kEndOfChain, 0);
  DirectoryEntry(out, streamName, 2, kNoStream, 0, streamSize);
  DirectoryEntry(out, "", 0, kNoStream, 0, 0);
  DirectoryEntry(out, "", 0, kNoStream, 0, 0);

  // FAT.
  std::vector<std::uint32_t> fat(fatSectors * kIdsPerSector, kFree);
  for (std::uint32_t i = 0; i < streamSectors; ++i)
    fat[i] = i + 1 < streamSectors ? i + 1 : kEndOfChain;
  fat[dirStart] = kEndOfChain;
  for (std::uint32_t i = 0; i < fatSectors; ++i) fat[fatStart + i] = kFatSector;
  for (std::uint32_t i = 0; i < difatSectors; ++i) fat[difatStart + i] = kDifatSector;
  for (std::uint32_t id : fat) out.U32(id);

  // DIFAT sectors: the FAT sector ids beyond the header's 109, 127 per sector
  // followed by the next DIFAT sector's id.
  std::uint32_t next = kHeaderDifat;
  for (std::uint32_t d = 0; d < difatSectors; ++d) {
    for (std::uint32_t i = 0; i < kIdsPerSector - 1; ++i, ++next)
      out.U32(next < fatSectors ? fatStart + next : kFree);
    out.U32(d + 1 < difatSectors ? difatStart + d + 1 : kEndOfChain);
  }
  return std::move(out.Bytes());
}
