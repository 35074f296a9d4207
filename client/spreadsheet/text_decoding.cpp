/*
 * Converts spreadsheet text bytes to UTF-8, either by a routine the caller picks or by a code page
 * number. Utf16LeToUtf8 joins surrogate pairs itself, and Latin1ToUtf8 maps each byte to the code
 * point of the same value. CheckedUtf8 and CodePageToUtf8 hand other cases to IconvConvert,
 * passing '?' for both replacement texts and OneByte as the callback. CodePageToUtf8 sends 1200
 * and 65001 to the first two routines. CodePageOfCharset supplies a code page when a workbook
 * names only a font character set.
 */
#include "client/spreadsheet/text_decoding.h"

#include <cstdint>
#include <string>

#include "common/core/gbk.h"
#include "common/core/iconv_convert.h"
#include "common/core/utf8_append.h"

namespace {


// Passed to every IconvConvert call here; it returns 1 whatever view it is given.
std::size_t OneByte(std::string_view) { return 1; }

}  // namespace

std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  // Each 2-byte unit of the BMP gives at most 3 UTF-8 bytes, so 3/2 of the input size covers such
  // text without regrowth.
  out.reserve(bytes.size() * 3 / 2);
  // Integer division drops an odd trailing byte.
  const std::size_t n = bytes.size() / 2;
  auto unit = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                      static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  };
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t u = unit(i);
    // A high surrogate is joined only when the next unit is a low surrogate; e.g. D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      // Steps over the low half just consumed.
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;   // a lone half of a pair
    }
    AppendUtf8(out, u);
  }
  return out;
}

std::string CheckedUtf8(std::string_view bytes) {
  // Well-formed input is returned without calling iconv; an empty optional from the conversion
  // becomes an empty string.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return IconvConvert("UTF-8", "UTF-8", bytes, "?", "?", OneByte).value_or(std::string());
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

std::string CodePageToUtf8(std::string_view bytes, int codePage) {
  bool ascii = true;
  // Text with no byte at or above 0x80 is returned unchanged before the code page is looked at.
  for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(bytes);
  std::string name;
  switch (codePage) {
    case 1200: return Utf16LeToUtf8(bytes);
    case 65001: return CheckedUtf8(bytes);
    case 936: name = "GBK"; break;
    case 10000: case 32768: name = "MACINTOSH"; break;
    case 367: case 20127: name = "ASCII"; break;
    case 32769: case 1252: case 0: name = "CP1252"; break;
    // Any other page becomes an iconv name such as "CP1251" for 1251.
    default: name = "CP" + std::to_string(codePage); break;
  }
  if (auto s = IconvConvert("UTF-8", name.c_str(), bytes, "?", "?", OneByte)) return *s;
  // If iconv cannot use the named page, CP1252 is tried; if that fails too, the bytes come back
  // unconverted.
  return IconvConvert("UTF-8", "CP1252", bytes, "?", "?", OneByte).value_or(std::string(bytes));
}

// Maps a font's character-set byte to a Windows code page; any value not listed gives 0, which the
// xls reader treats as no information.
int CodePageOfCharset(int charset) {
  switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
  }
}
