#pragma once
// Little-endian byte building for the binary workbook and its container.
#include <cstdint>
#include <string>

class ByteWriter {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  void U16(std::uint16_t v) { U8(v & 0xFF); U8(v >> 8); }
  void U32(std::uint32_t v) { U16(v & 0xFFFF); U16(v >> 16); }
  void Raw(const std::string& b) { bytes_ += b; }
  void Zeros(std::size_t n) { bytes_.append(n, '\0'); }
  // Overwrites four bytes at `pos` (for offsets known only later).
  void PatchU32(std::size_t pos, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  std::size_t Size() const { return bytes_.size(); }
  const std::string& Bytes() const { return bytes_; }
  std::string& Bytes() { return bytes_; }

 private:
  std::string bytes_;
};
