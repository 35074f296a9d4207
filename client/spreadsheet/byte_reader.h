#pragma once
// Little-endian reading of a byte range whose every length and offset comes
// from a file: each read is checked against what remains, and a read past the
// end throws WorkbookError (the file is damaged).
#include <cstdint>
#include <cstring>
#include <string_view>

#include "client/spreadsheet/workbook_error.h"

class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

  std::size_t Remaining() const { return bytes_.size() - at_; }
  std::size_t Position() const { return at_; }
  bool AtEnd() const { return at_ >= bytes_.size(); }

  void Need(std::size_t n) const {
    if (n > Remaining()) throw WorkbookError(DamagedFileText());
  }
  void Skip(std::size_t n) { Need(n); at_ += n; }
  std::uint8_t U8() { Need(1); return static_cast<std::uint8_t>(bytes_[at_++]); }
  std::uint16_t U16() { Need(2); const auto v = Le(2); at_ += 2; return static_cast<std::uint16_t>(v); }
  std::uint32_t U32() { Need(4); const auto v = Le(4); at_ += 4; return static_cast<std::uint32_t>(v); }
  double F64() {
    Need(8);
    const std::uint64_t bits = Le(8);
    at_ += 8;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  std::string_view Bytes(std::size_t n) { Need(n); const auto v = bytes_.substr(at_, n); at_ += n; return v; }

 private:
  std::uint64_t Le(int n) const {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes_[at_ + i]);
    return v;
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
};
