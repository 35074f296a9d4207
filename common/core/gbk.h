#pragma once
// Text inside both programs is GBK (code page 936) bytes in std::string.
// Conversions happen only at the edges: network, database, user interface, files.
#include <string>
#include <string_view>

// GBK here is code page 936 as iconv reads it: bytes 0x00-0x7F stand for themselves,
// 0x80 is the euro sign, and a lead byte 0x81-0xFE followed by a trail byte (0x40-0x7E,
// 0x80-0xFE) forms a two-byte character. Every conversion and check below follows
// that one rule.

// Bytes of the character that begins `rest` (0 for an empty text): 2 for a lead byte
// followed by a trail byte, else 1. A byte below 0x40 (a quote, a blank, a figure)
// is never the second byte of a character.
std::size_t GbkCharLength(std::string_view rest);
// The text as valid GBK: every byte or pair that is no character of the code page (a
// lone or cut-off lead byte, 0xFF, a pair without a character) becomes '?', and so
// does every NUL byte. Outside text (pages, headers, cells, typed text) passes
// through here where it enters; valid text comes out unchanged.
std::string RepairGbk(std::string_view text);

// UTF-8 -> GBK. Characters GBK cannot hold become '?'. Invalid UTF-8 bytes become '?'.
std::string Utf8ToGbk(std::string_view utf8);
// The same into `out`, whose storage is reused (a walk over thousands of stored texts).
// `utf8` must not be a view of `out`.
void Utf8ToGbk(std::string_view utf8, std::string& out);
// GBK -> UTF-8. A lone lead byte at the very end (left by a cut inside a character)
// is dropped; any other byte or pair that is no character becomes '?'.
std::string GbkToUtf8(std::string_view gbk);
// True when the bytes form well-formed UTF-8 (no malformed or incomplete sequence).
bool IsValidUtf8(std::string_view bytes);

// The one way source code obtains the GBK form of a Chinese text written in the
// (UTF-8) source: "新闻"_gbk. Conversions are cached per literal address.
std::string operator""_gbk(const char* utf8, std::size_t length);
