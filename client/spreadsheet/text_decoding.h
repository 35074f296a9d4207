#pragma once
// Text of spreadsheet files to UTF-8: UTF-16LE, the 8-bit form of Unicode
// strings (code units 0 to 255), and the Windows code pages of old workbooks.
#include <string>
#include <string_view>

std::string Utf16LeToUtf8(std::string_view bytes);   // an odd last byte is dropped
std::string Latin1ToUtf8(std::string_view bytes);
// Bytes that say they are UTF-8 (a byte-order mark, code page 65001): well-formed
// UTF-8 as it is, every byte of a malformed sequence '?'.
std::string CheckedUtf8(std::string_view bytes);
// `codePage` as a workbook's CODEPAGE record gives it (936, 1252, 10000, ...);
// bytes iconv cannot convert become '?'.
std::string CodePageToUtf8(std::string_view bytes, int codePage);
// The Windows code page of a font's character set (134 -> 936, 204 -> 1251, ...); 0 when unknown.
int CodePageOfCharset(int charset);
